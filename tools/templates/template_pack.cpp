// template_pack: writes the face kit's content through the kit's writers,
// from what tools/templates/draw.py drew:
//   <kit>/narikiri/<name>/face.mko       template container (picture, masks,
//                                         planes, feature text)
//   <kit>/narikiri/<name>/faceanim.txt   the template's expression text
//   <kit>/narikiri/<name>/<item>/        beard items (hige_mesh.bin, hige.png)
//   <kit>/comparts/comparts.bin, lens.png  the common parts
//   <kit>/faceanim, zm_data, zm2_data, zmap_data   the resource directory's
//
// Usage: template_pack ART_DIR KIT_DIR
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "facekit/playback/hige.h"
#include "facekit/synth/colour_transfer.h"
#include "facekit/synth/depth_resources.h"
#include "facekit/synth/expr_text.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/mft_text.h"
#include "facekit/synth/png_rows.h"
#include "facekit/synth/template_container.h"
#include "tools/templates/expressions.h"
#include "tools/templates/kit_files.h"
#include "tools/templates/template_masks.h"
#include "tools/templates/template_spec.h"

using namespace velmora;
using namespace velmora::templates;

namespace {

// The result is false in all cases, so a caller can report and give up in one statement: return
// fail(...).
bool fail(const std::string& what) {
  std::fprintf(stderr, "template_pack: %s\n", what.c_str());
  return false;
}

// An existing path counts as success, so the tool can run again over a kit it has already written.
// mkdir makes one level, so parents have to be made first.
bool makeDir(const std::string& path) {
  return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// An empty file reads as success with no bytes; false means that the file could not be opened.
bool readBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// A PNG decoded with the kit's row rule (rows bottom-up).
bool decodeFile(const std::string& path, int channels, std::vector<unsigned char>* pixels,
                unsigned* w, unsigned* h) {
  std::vector<unsigned char> bytes;
  if (!readBytes(path, &bytes)) return fail("cannot read " + path);
  unsigned char* data = nullptr;
  // A nonzero result is the decoder's failure. On success the pixels come in a buffer of the
  // decoder's, copied into the vector and then released with free.
  if (decodePngBottomUp(bytes.data(), bytes.size(), channels, &data, w, h))
    return fail("not a PNG: " + path);
  pixels->assign(data, data + size_t(*w) * *h * channels);
  std::free(data);
  return true;
}

// Copies a PNG after checking that it decodes; RGBA pictures must be stored
// as RGBA (colour type 6), since the playback refuses palette PNGs.
bool copyPng(const std::string& from, const std::string& to, bool rgba) {
  std::vector<unsigned char> bytes;
  // 33 bytes are the 8-byte PNG signature and the 25-byte IHDR chunk, so the read of byte 25 below
  // stays inside the data.
  if (!readBytes(from, &bytes) || bytes.size() < 33) return fail("cannot read " + from);
  // The colour type follows the signature (8), chunk length (4), chunk name (4), width (4), height
  // (4) and bit depth (1), which puts it at offset 25.
  if (rgba && bytes[25] != 6) return fail(from + " is not an RGBA PNG");
  unsigned char* data = nullptr;
  unsigned w = 0, h = 0;
  if (decodePngBottomUp(bytes.data(), bytes.size(), rgba ? kPngRgba : kPngGrey, &data, &w, &h))
    return fail("not a PNG: " + from);
  // The decoded pixels served as a check and are dropped; the file's own bytes are written, so the
  // copy is identical to the source.
  std::free(data);
  return writeFileAtomically(to, bytes.data(), bytes.size()) || fail("cannot write " + to);
}

// Rounds to the nearest whole pixel for coordinates from 0 up: 10.4 gives 10, 10.5 gives 11.
int pixel(float v) { return int(v + 0.5f); }

// The template's face frame in its crop, normalised with y up.
FaceFrame faceFrame(const TemplateSpec& s) {
  const float L = float(s.crop[0]), T = float(s.crop[1]), R = float(s.crop[2]), B = float(s.crop[3]);
  // Maps the crop to 0..1 on both axes and flips y. With a crop from 100 to 300 each way, the
  // point (150, 120) becomes (0.25, 0.9). The crop needs a width and height other than 0, as both
  // are divisors.
  auto norm = [&](Point p, float out[2]) {
    out[0] = (p.x - L) / (R - L);
    out[1] = 1.0f - (p.y - T) / (B - T);
  };
  FaceFrame f;
  norm(s.rightEye, f.eye0);
  norm(s.leftEye, f.eye1);
  // The mouth's two ends are the first and last points of group 3, so the order of points within
  // that group matters.
  norm(s.groups[3].front(), f.mouthA);
  norm(s.groups[3].back(), f.mouthB);
  return f;
}

// Fills the feature record from the geometry, checking each list against its fixed array before
// copying into it. On failure d is left partly filled, and packTemplate then drops it.
bool buildMft(const TemplateSpec& s, const std::vector<unsigned char>& picture,
              const TemplateMasks& masks, MftData* d) {
  *d = MftData{};
  d->width = s.width;
  d->height = s.height;
  d->rightEye[0] = pixel(s.rightEye.x), d->rightEye[1] = pixel(s.rightEye.y);
  d->leftEye[0] = pixel(s.leftEye.x), d->leftEye[1] = pixel(s.leftEye.y);
  d->mouth[0] = pixel(s.mouth.x), d->mouth[1] = pixel(s.mouth.y);
  for (int k = 0; k < 4; ++k) d->crop[k] = s.crop[k];
  d->ratio = s.ratio;
  if (s.groups.size() != size_t(kFeatGroups)) return fail(s.name + ": six groups expected");
  d->groupCount = kFeatGroups;
  for (int g = 0; g < kFeatGroups; ++g) {
    if (s.groups[g].size() > size_t(kFeatGroupPoints)) return fail(s.name + ": group too large");
    d->count[g] = int(s.groups[g].size());
    for (int i = 0; i < d->count[g]; ++i) {
      d->points[g][i][0] = pixel(s.groups[g][i].x);
      d->points[g][i][1] = pixel(s.groups[g][i].y);
    }
  }
  if (s.edges.size() > size_t(kMaxFeatEdges)) return fail(s.name + ": too many edges");
  d->edgeCount = int(s.edges.size());
  for (int e = 0; e < d->edgeCount; ++e) {
    // The four numbers are two pairs: {0, 1, 0, 2} gives edgeFirst {0, 1} and edgeSecond {0, 2}.
    if (s.edges[e].size() != 4) return fail(s.name + ": an edge needs four numbers");
    d->edgeFirst[e] = {s.edges[e][0], s.edges[e][1]};
    d->edgeSecond[e] = {s.edges[e][2], s.edges[e][3]};
  }
  for (const std::string& name : s.flags) {
    // A flag's position in kTemplateFlagNames is also its index in d->flags. A name that isn't in
    // the table stops the template instead of being passed over.
    int found = -1;
    for (int k = 0; k < kTemplateFlagCount; ++k)
      if (name == kTemplateFlagNames[k]) found = k;
    if (found < 0) return fail(s.name + ": unknown flag " + name);
    d->flags[found] = true;
  }
  // The measured skin colour, for reference in the text.
  std::vector<uint8_t> skin;
  // Picture and sample mask have the same size and the same bottom-up rows, so one index k names
  // the same pixel in both. The mask's red byte is either 0 or kSkinMark, so the test picks the
  // template's marked skin.
  const size_t n = size_t(s.width) * s.height;
  for (size_t k = 0; k < n; ++k)
    if (masks.sample[3 * k] > 4) skin.insert(skin.end(), &picture[3 * k], &picture[3 * k] + 3);
  // skin holds three bytes per pixel, while CTGetInfo is given the number of pixels. The flag is
  // set only when it returns 1.
  d->hasMeasuredSkin = CTGetInfo(&d->measuredSkin, int(skin.size() / 3), skin.data()) == 1;
  return true;
}

// Reads and checks one template's drawing, then writes its container, expression text and beard
// items in turn. A failure ends the work at once and leaves the files already written in place.
bool packTemplate(const std::string& art, const std::string& kit, const std::string& name) {
  TemplateSpec s;
  std::string error;
  const std::string from = art + "/" + name;
  if (!readTemplateSpec(from + "/spec.json", &s, &error)) return fail(error);
  std::vector<unsigned char> picture, decor;
  unsigned w = 0, h = 0, dw = 0, dh = 0;
  if (!decodeFile(from + "/picture.png", kPngRgb, &picture, &w, &h) ||
      !decodeFile(from + "/decor.png", kPngGrey, &decor, &dw, &dh))
    return false;
  // This has to come before buildTemplateMasks, which indexes decor by the geometry's width and
  // height, and before buildMft, which does the same with picture.
  if (int(w) != s.width || int(h) != s.height || dw != w || dh != h)
    return fail(name + ": picture sizes differ from the geometry");
  const TemplateMasks masks = buildTemplateMasks(s, decor);
  // The masks beside the drawing, for the contact sheet.
  for (const auto& [file, rgb] : {std::pair<const char*, const std::vector<unsigned char>*>{
                                      "/blend.png", &masks.blend},
                                  {"/sample.png", &masks.sample},
                                  {"/planes.png", &masks.planes}})
    if (!writePng(from + file, *rgb, w, h, kPngRgb)) return fail("cannot write " + from + file);
  MftData mft;
  if (!buildMft(s, picture, masks, &mft)) return false;
  const std::string text = formatMFT(mft);

  // content holds bare pointers into text, masks and picture, so these must stay alive and
  // unchanged until writeTemplateContainer has returned.
  TemplateContent content{};
  content.mft = text.c_str();
  content.mftSize = uint32_t(text.size());
  content.images[kTemplatePlanes] = {masks.planes.data(), w, h};
  content.images[kTemplatePicture] = {picture.data(), w, h};
  content.images[kTemplateBlendMask] = {masks.blend.data(), w, h};
  content.images[kTemplateSampleMask] = {masks.sample.data(), w, h};
  const std::string dir = kit + "/narikiri/" + name;
  if (!makeDir(dir)) return fail("cannot make " + dir);
  if (!writeTemplateContainer((dir + "/face.mko").c_str(), content))
    return fail("cannot write " + dir + "/face.mko");

  // buildMft has already made sure that there are kFeatGroups groups, which faceFrame relies on
  // when it reads group 3.
  const FaceFrame frame = faceFrame(s);
  // Names are checked before buildExpressions gets them, so a misspelt one is reported with its
  // template.
  for (const std::string& e : s.expressions)
    if (!isExpressionName(e)) return fail(name + ": unknown expression " + e);
  const std::vector<ExprData> expressions = buildExpressions(frame, s.expressions);
  const CharaRect rect = frameRect(frame);
  if (!writeExprText((dir + "/faceanim.txt").c_str(), 4, expressions.data(),
                     int(expressions.size()), &rect))
    return fail("cannot write " + dir + "/faceanim.txt");

  std::vector<Point> beardPoints;
  // The points file is read only for a template with items; one without them packs even if that
  // file is absent.
  if (!s.items.empty() && !readBeardPoints(art + "/items/points.json", &beardPoints, &error))
    return fail(error);
  float beardMesh[kHigeValues] = {};
  if (beardPoints.size() * 2 == size_t(kHigeValues))
    for (size_t k = 0; k < beardPoints.size(); ++k) {
      // The mesh holds all x values first, then all y values. With six points, point 1 goes to
      // places 1 and 7.
      beardMesh[k] = beardPoints[k].x;
      beardMesh[kHigeValues / 2 + k] = beardPoints[k].y;
    }
  else if (!s.items.empty())
    return fail("the beard needs six points");
  // item.first names the directory in the kit, item.second the picture in the art directory. All
  // items share the one beard mesh.
  for (const auto& item : s.items) {
    const std::string itemDir = dir + "/" + item.first;
    if (!makeDir(itemDir)) return fail("cannot make " + itemDir);
    if (!writeHigeMesh((itemDir + "/hige_mesh.bin").c_str(), beardMesh))
      return fail("cannot write " + itemDir + "/hige_mesh.bin");
    if (!copyPng(art + "/items/" + item.second + ".png", itemDir + "/hige.png", true)) return false;
  }
  return true;
}

bool packCommonParts(const std::string& art, const std::string& kit) {
  const std::string dir = kit + "/comparts";
  if (!makeDir(dir)) return fail("cannot make " + dir);
  faceBinMem parts;
  // The number is both part of the drawing's file name and the id under which the image is stored:
  // tex13.png becomes image 13.
  for (int id : {3, 4, 13, 14, 15, 16}) {
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    if (!decodeFile(art + "/comparts/tex" + std::to_string(id) + ".png", kPngRgba, &rgba, &w, &h))
      return false;
    if (parts.addImage(id, rgba.data(), w, h) != 0) return fail("cannot hold texture");
  }
  if (!writeFaceBinFile((dir + "/comparts.bin").c_str(), parts))
    return fail("cannot write " + dir + "/comparts.bin");
  return copyPng(art + "/comparts/lens.png", dir + "/lens.png", true);
}

// Writes the files that belong to no single template. The face frame for the shared expression
// text comes from the geometry in the art directory's main folder.
bool packResources(const std::string& art, const std::string& kit) {
  TemplateSpec standard;
  std::string error;
  if (!readTemplateSpec(art + "/main/spec.json", &standard, &error)) return fail(error);
  const FaceFrame frame = faceFrame(standard);
  const std::vector<ExprData> expressions = buildExpressions(frame, {});
  const CharaRect rect = frameRect(frame);
  if (!writeExprText((kit + "/faceanim").c_str(), 4, expressions.data(), int(expressions.size()),
                     &rect))
    return fail("cannot write " + kit + "/faceanim");
  const std::vector<unsigned char> depth = headDepth();
  // The softened values go to a second buffer, so each average reads the unsoftened depth, not
  // neighbours already changed.
  std::vector<unsigned char> coarse(depth.size());
  // The second depth: the same head, softened over 3 x 3.
  for (int y = 0; y < kDepthSide; ++y)
    for (int x = 0; x < kDepthSide; ++x) {
      int sum = 0, n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = y + dy, xx = x + dx;
          // Neighbours beyond the border are left out of both sum and count, so the edges don't
          // darken: a corner averages 4 values, an edge pixel 6, an inner one 9.
          if (yy < 0 || xx < 0 || yy >= kDepthSide || xx >= kDepthSide) continue;
          sum += depth[size_t(yy) * kDepthSide + xx], ++n;
        }
      // Whole-number division rounds down: 10, 10, 10 and 13 in a corner give 43 / 4 = 10.
      coarse[size_t(y) * kDepthSide + x] = static_cast<unsigned char>(sum / n);
    }
  const std::vector<int16_t> zmap = zmapOf(depth);
  // The writers run in order and && stops at the first failure, so later files are then not
  // written. fail returns false, which becomes the result.
  return (writeDepthImage((kit + "/zm_data").c_str(), depth.data(), kDepthSide, kDepthSide) &&
          writeDepthImage((kit + "/zm2_data").c_str(), coarse.data(), kDepthSide, kDepthSide) &&
          writeZmapData((kit + "/zmap_data").c_str(), zmap.data())) ||
         fail("cannot write the depth resources");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: template_pack ART_DIR KIT_DIR\n");
    return 2;
  }
  const std::string art = argv[1], kit = argv[2];
  std::vector<std::string> names;
  std::string error;
  // The comma operator prints the message through fail, drops its false and returns 1 as the exit
  // code. Wrong usage gives 2 instead.
  if (!readTemplateNames(art + "/templates.json", &names, &error)) return fail(error), 1;
  // The kit directory comes first because makeDir can't create narikiri without its parent;
  // packTemplate in turn needs narikiri for its own directories.
  if (!makeDir(kit) || !makeDir(kit + "/narikiri")) return fail("cannot make " + kit), 1;
  for (size_t k = 0; k < names.size(); ++k) {
    std::printf("template %zu/%zu %s\n", k + 1, names.size(), names[k].c_str());
    // The first template that fails ends the run, so neither later templates nor the common parts
    // are written; earlier templates' files stay.
    if (!packTemplate(art, kit, names[k])) return 1;
  }
  std::printf("common parts, resources\n");
  if (!packCommonParts(art, kit) || !packResources(art, kit)) return 1;
  return 0;
}
