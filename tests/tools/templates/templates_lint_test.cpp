// The lint of the face kit's committed content, read through the staged
// packaged root with the kit's own readers: the 26 character templates
// (container, feature text, images, expression text, beard items), the
// common parts and the resource directory's fixed files. Each check is a
// rule that a reader, the make-over, the model building or the playback
// relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "facekit/playback/hige_files.h"
#include "facekit/playback/texture.h"
#include "facekit/synth/depth_resources.h"
#include "facekit/synth/expr_text.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/mft_text.h"
#include "facekit/synth/png_rows.h"
#include "facekit/synth/template_container.h"
#include "tools/templates/expressions.h"
#include "tools/templates/kit_files.h"
#include "tools/templates/render_table.h"
#include "tools/templates/template_masks.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// The analysis' part counts, which the template's groups must equal.
constexpr int kGroupCounts[kFeatGroups] = {12, 6, 6, 5, 12, 12};
// The game's sheets draw a face disc of this radius (of the frame) under a
// rendered face; the face mask must cover it.
constexpr float kSheetDiscRadius = 0.30f;

fs::path root() { return fs::path(QD_TEST_PACKAGED_ROOT); }

std::vector<unsigned char> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
}

bool isPowerOfTwo(unsigned v) { return v && !(v & (v - 1)); }

// A decoded image, rows bottom-up.
struct Picture {
  std::vector<unsigned char> px;
  unsigned w = 0, h = 0;
  int channels = 0;
  // Pixel (x, y) with y counted from the top.
  const unsigned char* at(int x, int y) const {
    return &px[(size_t(h - 1 - y) * w + x) * channels];
  }
};

bool takeImage(mkovrData& c, int slot, Picture* out) {
  unsigned char* data = nullptr;
  if (c.getImage(slot, &data, &out->w, &out->h) != 0) return false;
  out->channels = 3;
  out->px.assign(data, data + size_t(out->w) * out->h * 3);
  std::free(data);
  return true;
}

// A PNG file as the playback reads it: the colour type byte, then decoded.
bool readPngFile(const fs::path& path, int channels, int* colourType, Picture* out) {
  const std::vector<unsigned char> bytes = readBytes(path);
  if (bytes.size() < 33) return false;
  *colourType = bytes[25];
  unsigned char* data = nullptr;
  if (decodePngBottomUp(bytes.data(), bytes.size(), channels, &data, &out->w, &out->h)) return false;
  out->channels = channels;
  out->px.assign(data, data + size_t(out->w) * out->h * channels);
  std::free(data);
  return true;
}

// Expression texts: the model builder's reader, then the rules of the
// playback's reader (version 3 or more, 9 to 128 expressions) and of the
// adapter (at most 32 weights).
void lintExpressionText(const fs::path& path) {
  SCOPED_TRACE(path.string());
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "faceanim:4");
  ExprData* e = nullptr;
  int count = 0;
  CharaRect rect{};
  ASSERT_EQ(readExprText(0, path.c_str(), &e, &count, &rect), 1);
  EXPECT_GE(count, 13);
  EXPECT_LE(count, 32);
  // Side-0 eye at the larger x, both eyes above the mouth, mouth B right of A.
  EXPECT_GT(rect.v[0], rect.v[2]);
  EXPECT_GT(rect.v[1], rect.v[5]);
  EXPECT_GT(rect.v[3], rect.v[7]);
  EXPECT_GT(rect.v[4], rect.v[6]);
  for (int k = 0; k < count; ++k) {
    SCOPED_TRACE("expression " + std::to_string(k));
    EXPECT_EQ(e[k].enabled, k == kDisabledExpression ? 0 : 1);
    EXPECT_TRUE(std::isfinite(e[k].value));
    int used = 0;
    for (const ExprEntry& entry : e[k].entries) {
      EXPECT_GE(entry.type, 0);
      EXPECT_LE(entry.type, 15);
      for (float v : entry.v) EXPECT_TRUE(std::isfinite(v));
      if (entry.type == 0) continue;
      ++used;
      // Inside the face texture, with a Gaussian of positive size. The
      // displacement's steepest slope is d / sigma x exp(-1/2): below 1.5
      // sigma it stays under 0.91, so the grid cannot fold over.
      EXPECT_GT(entry.v[0], 0.0f);
      EXPECT_LT(entry.v[0], 1.0f);
      EXPECT_GT(entry.v[1], 0.0f);
      EXPECT_LT(entry.v[1], 1.0f);
      EXPECT_GT(entry.v[4], 0.0f);
      EXPECT_GT(entry.v[5], 0.0f);
      const float sigma = 0.04f * std::fmin(entry.v[4], entry.v[5]);
      EXPECT_LT(std::hypot(entry.v[2], entry.v[3]), 1.5f * sigma);
    }
    EXPECT_GT(used, 0);
  }
  std::free(e);
}

void lintContainerImages(const MftData& mft, mkovrData& c) {
  Picture planes, picture, blend, sample;
  ASSERT_TRUE(takeImage(c, kTemplatePlanes, &planes));
  ASSERT_TRUE(takeImage(c, kTemplatePicture, &picture));
  ASSERT_TRUE(takeImage(c, kTemplateBlendMask, &blend));
  ASSERT_TRUE(takeImage(c, kTemplateSampleMask, &sample));
  for (int slot = 4; slot < kTemplateImages; ++slot)
    EXPECT_EQ(c.headerWord(4 + 2 * slot), 0u) << "slot " << slot << " is not read";
  for (const Picture* p : {&planes, &picture, &blend, &sample}) {
    EXPECT_EQ(int(p->w), mft.width);
    EXPECT_EQ(int(p->h), mft.height);
  }
  // How much of the face the blend mask takes (read the other way round
  // under INVCOLFIX).
  const bool inverted = mft.flags[kFlagInvColFix];
  auto faceShare = [&](const unsigned char* b) { return inverted ? int(b[0]) : 255 - int(b[0]); };
  // The face shows at the eyes and the mouth, and the face mask holds them.
  for (const int* p : {mft.rightEye, mft.leftEye, mft.mouth}) {
    EXPECT_GT(faceShare(blend.at(p[0], p[1])), 239) << p[0] << "," << p[1];
    EXPECT_EQ(planes.at(p[0], p[1])[2], 255) << p[0] << "," << p[1];
    EXPECT_EQ(planes.at(p[0], p[1])[1], 255) << "the face follows the head";
  }
  // Skin samples of both kinds (the colour statistics need them).
  int templateSkin = 0, faceSkin = 0;
  for (size_t k = 0; k < size_t(sample.w) * sample.h; ++k) {
    templateSkin += sample.px[3 * k] > 4;
    faceSkin += sample.px[3 * k + 1] > 4;
  }
  EXPECT_GE(templateSkin, templates::kMinSkinSamples);
  EXPECT_GE(faceSkin, templates::kMinSkinSamples);
  // The face mask covers the sheets' face disc round the crop's centre.
  const float cx = (mft.crop[0] + mft.crop[2]) / 2.0f, cy = (mft.crop[1] + mft.crop[3]) / 2.0f;
  const float r = kSheetDiscRadius * float(mft.crop[2] - mft.crop[0]);
  int uncovered = 0;
  for (int k = 0; k < 90; ++k) {
    const float a = 2 * 3.14159265f * k / 90;
    uncovered += planes.at(int(cx + r * std::cos(a)), int(cy + r * std::sin(a)))[2] < 250;
  }
  EXPECT_EQ(uncovered, 0);
  // Outside the face mask nothing of the face is taken.
  for (size_t k = 0; k < size_t(blend.w) * blend.h; ++k)
    if (planes.px[3 * k + 2] == 0 && faceShare(&blend.px[3 * k]) != 0) {
      ADD_FAILURE() << "the face shows outside the face mask at pixel " << k;
      break;
    }
}

// The beard item folders a template's frames name.
std::vector<std::string> itemsOf(const templates::RenderTemplate& t) {
  std::vector<std::string> items;
  for (int k = 0; k < t.count; ++k)
    if (t.frames[k].item[0]) items.push_back(t.frames[k].item);
  return items;
}

void lintTemplate(const templates::RenderTemplate& t) {
  SCOPED_TRACE(t.name);
  const fs::path dir = root() / "narikiri" / t.name;
  const std::string path = (dir / "face.mko").string();
  mkovrData c;
  ASSERT_EQ(c.openFile(path.c_str()), 0);
  EXPECT_EQ(c.headerWord(1), uint32_t(kTemplateHeaderBytes)) << "the feature text follows the header";
  unsigned char* text = nullptr;
  unsigned size = 0;
  ASSERT_EQ(c.getMFT(&text, &size), 0);
  MftData mft;
  const char* reason = "";
  const bool parsed = parseMFT(reinterpret_cast<const char*>(text), size, &mft, &reason);
  std::free(text);
  ASSERT_TRUE(parsed) << reason;
  MftTemplate converted;
  ASSERT_EQ(VLMReadMFT(&converted, path.c_str()), 0);

  ASSERT_EQ(mft.groupCount, kFeatGroups);
  for (int g = 0; g < kFeatGroups; ++g) EXPECT_EQ(mft.count[g], kGroupCounts[g]) << "group " << g;
  EXPECT_GE(mft.ratio, 0.0f) << "the templates are built for the make-over proper";
  EXPECT_FALSE(mft.flags[kFlagKeepAngle]);
  EXPECT_FALSE(mft.flags[kFlagHistgram]) << "a drawn skin would flatten the face";
  // The lip variant reads the blend mask the plain way whenever the face's
  // lips split from its skin: with INVCOLFIX the mask would then read
  // inverted from one face to the next.
  EXPECT_FALSE(mft.flags[kFlagInvColFix] && (mft.flags[kFlagLipTrans] || mft.flags[kFlagLipEnhance]));
  // Crop inside the picture; eyes and mouth inside the crop, the right eye at
  // the larger x, the mouth below the eyes, the three not on one line.
  EXPECT_GE(mft.crop[0], 0);
  EXPECT_GE(mft.crop[1], 0);
  EXPECT_LE(mft.crop[2], mft.width);
  EXPECT_LE(mft.crop[3], mft.height);
  EXPECT_LT(mft.crop[0], mft.crop[2]);
  EXPECT_LT(mft.crop[1], mft.crop[3]);
  for (const int* p : {mft.rightEye, mft.leftEye, mft.mouth}) {
    EXPECT_GT(p[0], mft.crop[0]);
    EXPECT_LT(p[0], mft.crop[2]);
    EXPECT_GT(p[1], mft.crop[1]);
    EXPECT_LT(p[1], mft.crop[3]);
  }
  EXPECT_GT(mft.rightEye[0], mft.leftEye[0]);
  EXPECT_GT(mft.mouth[1], mft.rightEye[1]);
  EXPECT_GT(mft.mouth[1], mft.leftEye[1]);
  const long area = long(mft.rightEye[0] - mft.leftEye[0]) * (mft.mouth[1] - mft.leftEye[1]) -
                    long(mft.rightEye[1] - mft.leftEye[1]) * (mft.mouth[0] - mft.leftEye[0]);
  EXPECT_GT(std::labs(area), 100L);
  // The head outline crosses the eye and the mouth level on both sides and
  // its points 6 and 7 (the chin) lie below the mouth: the beard fit and the
  // chin mask read it so.
  EXPECT_LT(mft.points[0][0][1], mft.leftEye[1]);
  EXPECT_LT(mft.points[0][1][1], mft.rightEye[1]);
  EXPECT_GT(mft.points[0][5][1], mft.mouth[1]);
  EXPECT_GT(mft.points[0][8][1], mft.mouth[1]);
  EXPECT_GT(mft.points[0][6][1], mft.mouth[1]);
  EXPECT_GT(mft.points[0][7][1], mft.mouth[1]);
  EXPECT_GT(mft.points[0][3][0], mft.rightEye[0]);
  EXPECT_LT(mft.points[0][10][0], mft.leftEye[0]);
  EXPECT_GT(mft.points[3][4][0], mft.points[3][0][0]) << "mouth point 0 is its left end";
  // The eyes in the analysis' order: outlines from the inner corner (point
  // 0) to the outer (point 3); regions from the inner corner along the
  // upper arc, so that the eyelid lines of both sides run towards larger x.
  EXPECT_LT(mft.points[1][0][0], mft.points[1][3][0]);
  EXPECT_GT(mft.points[2][0][0], mft.points[2][3][0]);
  for (int k = 0; k < 5; ++k) {
    EXPECT_LT(mft.points[4][k][0], mft.points[4][k + 1][0]) << k;
    EXPECT_GT(mft.points[5][k][0], mft.points[5][k + 1][0]) << k;
    EXPECT_LT(mft.points[4][k][1], mft.points[4][6 + k][1]) << "the upper arc comes first";
  }
  EXPECT_GT(mft.edgeCount, 0);

  lintContainerImages(mft, c);
  lintExpressionText(dir / "faceanim.txt");
  for (const std::string& item : itemsOf(t)) {
    SCOPED_TRACE(item);
    float v[kHigeValues];
    ASSERT_EQ(readHigeMesh((dir / item / "hige_mesh.bin").c_str(), v), 1);
    const float *x = v, *y = v + kHigeValues / 2;
    // Top above the eye corners above the mouth corners above the bottom;
    // side one at the larger x.
    EXPECT_GT(y[0], y[1]);
    EXPECT_GT(y[5], y[4]);
    EXPECT_GT(y[1], y[2]);
    EXPECT_GT(y[2], y[3]);
    EXPECT_GT(y[4], y[3]);
    EXPECT_GT(x[1], x[5]);
    EXPECT_GT(x[2], x[4]);
    EXPECT_FALSE(fs::exists(dir / item / "edpr12.txt")) << "the text set would replace the PNG set";
    // Read as the playback reads it: RGBA, so the beard keeps its colours.
    vleImage image{};
    ASSERT_EQ(readImageFile((dir / item / "hige.png").c_str(), &image), 1);
    EXPECT_EQ(image.format, GLenum(GL_RGBA));
    releaseImage(&image);
    Picture beard;
    int colourType = 0;
    ASSERT_TRUE(readPngFile(dir / item / "hige.png", kPngRgba, &colourType, &beard));
    EXPECT_TRUE(isPowerOfTwo(beard.w) && isPowerOfTwo(beard.h));
    // The beard's texture is clamped at its edge: the edge must be clear.
    for (unsigned k = 0; k < beard.w; ++k) {
      EXPECT_EQ(int(beard.at(int(k), 0)[3]), 0);
      EXPECT_EQ(int(beard.at(int(k), int(beard.h) - 1)[3]), 0);
    }
  }
}

TEST(TemplatesLint, EveryTemplateFollowsTheRules) {
  for (int k = 0; k < templates::kRenderTemplateCount; ++k) lintTemplate(templates::renderTable()[k]);
}

TEST(TemplatesLint, OnlyTheRenderTablesTemplatesAreShipped) {
  std::vector<std::string> shipped, wanted;
  for (const auto& entry : fs::directory_iterator(root() / "narikiri"))
    shipped.push_back(entry.path().filename());
  for (int k = 0; k < templates::kRenderTemplateCount; ++k)
    wanted.push_back(templates::renderTable()[k].name);
  std::sort(shipped.begin(), shipped.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(shipped, wanted);
}

TEST(TemplatesLint, CommonPartsHoldWhatTheModelsLack) {
  faceBin parts;
  const std::string path = (root() / "comparts" / "comparts.bin").string();
  ASSERT_EQ(parts.openFile(path.c_str()), 0);
  // Loaded for every face (type 1) and not made by model building.
  for (int id : {3, 4, 13, 14, 15, 16}) {
    SCOPED_TRACE(id);
    unsigned char* px = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(parts.getImage(id, &px, &w, &h), 0);
    EXPECT_TRUE(isPowerOfTwo(w) && isPowerOfTwo(h)) << "textures are mipmapped";
    std::free(px);
  }
  // The model's own images are never shadowed.
  for (int id : {0, 1, 17}) EXPECT_EQ(parts.headerWord(4 + 2 * id), 0u) << id;
  // The lens is read as the playback reads it and must come out RGBA.
  vleImage image{};
  ASSERT_EQ(readImageFile((root() / "comparts" / "lens.png").c_str(), &image), 1);
  EXPECT_EQ(image.format, GLenum(GL_RGBA)) << "the lens must be an RGBA PNG";
  releaseImage(&image);
  Picture lens;
  int colourType = 0;
  ASSERT_TRUE(readPngFile(root() / "comparts" / "lens.png", kPngRgba, &colourType, &lens));
  EXPECT_TRUE(isPowerOfTwo(lens.w) && isPowerOfTwo(lens.h));
  EXPECT_EQ(lens.at(0, 0)[3], 0);
  EXPECT_GT(lens.at(int(lens.w / 2), int(lens.h / 2))[3], 200);
}

TEST(TemplatesLint, ResourceDirectoryFilesRead) {
  lintExpressionText(root() / "res" / "faceanim");
  for (const char* name : {"zm_data", "zm2_data"}) {
    Picture depth;
    int colourType = 0;
    EXPECT_TRUE(readPngFile(root() / "res" / name, kPngGrey, &colourType, &depth)) << name;
    EXPECT_EQ(colourType, 0) << name;
  }
  const std::vector<unsigned char> zmap = readBytes(root() / "res" / "zmap_data");
  EXPECT_EQ(zmap.size(), size_t(kZmapBytes));
  // The synthesis reads all three when it starts on the directory.
  EXPECT_EQ(prepareZmap((root() / "res").c_str()), 1);
  releaseZmap();
}

}  // namespace
