// The make-over driver (make_over_driver.h): template container in, work
// area out. Template images are decoded rows bottom-up (png_rows.h) and
// widened to texels with alpha 255; the planes image carries depth in red,
// torso factor in green and the face mask in blue.
#include "facekit/synth/make_over_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "facekit/synth/line_warp.h"
#include "facekit/synth/make_over.h"
#include "facekit/synth/mft_text.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/template_container.h"
#include "facekit/synth/vlm_feature.h"
#include "facekit/synth/vlm_image.h"

namespace velmora {
namespace {

constexpr int kDefaultSide = 512;

int sideOr512(int side) { return side > 0 ? side : kDefaultSide; }

// The template's four images, freed together.
struct TemplateTexels {
  vlmimg_st planes{}, picture{}, blend{}, sampling{};
  ~TemplateTexels() {
    VLMImgFree(&planes);
    VLMImgFree(&picture);
    VLMImgFree(&blend);
    VLMImgFree(&sampling);
  }
};

// Everything one run allocates, freed on every exit.
struct RunState {
  vlmimg_st face{}, made{}, cutPlanes{}, cutTexture{};
  vlmdefmap_st map{};
  ~RunState() {
    VLMImgFree(&face);
    VLMImgFree(&made);
    VLMImgFree(&cutPlanes);
    VLMImgFree(&cutTexture);
    VLMDefMapFree(&map);
  }
};

bool readTexels(mkovrData& container, int slot, vlmimg_st* out) {
  unsigned char* rgb = nullptr;
  unsigned w = 0, h = 0;
  if (container.getImage(slot, &rgb, &w, &h) != 0) return false;
  const bool ok = VLMImgInit(out, int(w), int(h), nullptr) != 0;
  if (ok) {
    const int64_t n = int64_t(w) * h;
    for (int64_t k = 0; k < n; ++k) out->data[k] = packRGBA(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 255);
  }
  std::free(rgb);
  return ok;
}

bool sameSize(const vlmimg_st& a, const vlmimg_st& b) {
  return a.width == b.width && a.height == b.height;
}

// Steps 5 and 6: the container's images 1, 3, 2 and 0, all of one size.
// Each image is read through a reader of its own and decoded on a thread
// of its own.
bool readTemplateImages(const char* path, TemplateTexels* t) {
  const int slots[4] = {kTemplatePicture, kTemplateSampleMask, kTemplateBlendMask, kTemplatePlanes};
  vlmimg_st* images[4] = {&t->picture, &t->sampling, &t->blend, &t->planes};
  bool read[4] = {false, false, false, false};
  parallelRows(4, 1, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      mkovrData container;
      read[k] = container.openFile(path) == 0 && readTexels(container, slots[k], images[k]);
    }
  });
  if (!read[0] || !read[1] || !read[2] || !read[3]) {
    std::fprintf(stderr, "template %s: one of images 0 to 3 is missing or unreadable\n", path);
    return false;
  }
  if (!sameSize(t->picture, t->sampling) || !sameSize(t->picture, t->blend) ||
      !sameSize(t->picture, t->planes)) {
    std::fprintf(stderr, "template %s: images 0 to 3 differ in size\n", path);
    return false;
  }
  return true;
}

bool areaCountsHeld(const tmpfiles& area) {
  for (int g = 0; g < kFeatGroups; ++g)
    if (area.count[g] < 0 || area.count[g] > kFeatGroupPoints) return false;
  return true;
}

// Step 1: the face's feature record from the work area.
void faceFeaturesFromArea(const tmpfiles& area, vlmfeature_st* f) {
  std::memset(f, 0, sizeof *f);
  std::memcpy(f->leftEye, area.leftEye, sizeof f->leftEye);
  std::memcpy(f->rightEye, area.rightEye, sizeof f->rightEye);
  std::memcpy(f->mouth, area.mouth, sizeof f->mouth);
  std::memcpy(f->count, area.count, sizeof f->count);
  std::memcpy(f->points, area.points, sizeof f->points);
}

// Eyes, mouth and every group point into the rectangle's unit square.
void convertIntoRectangle(vlmfeature_st* f, const float ltrb[4]) {
  VLMLTRBPosConv(f->leftEye, f->leftEye, ltrb);
  VLMLTRBPosConv(f->rightEye, f->rightEye, ltrb);
  VLMLTRBPosConv(f->mouth, f->mouth, ltrb);
  for (int g = 0; g < kFeatGroups; ++g)
    for (int k = 0; k < f->count[g]; ++k) VLMLTRBPosConv(f->points[g][k], f->points[g][k], ltrb);
}

void pointsToArea(const vlmfeature_st& f, tmpfiles* area) {
  for (int g = 0; g < kFeatGroups; ++g)
    for (int k = 0; k < area->count[g]; ++k) {
      area->points[g][k][0] = f.points[g][k][0];
      area->points[g][k][1] = f.points[g][k][1];
    }
}

// Plane pixels into the three byte planes: red depth, green torso, blue face.
void planesToArea(const vlmimg_st& planes, tmpfiles* area) {
  const int64_t n = int64_t(planes.width) * planes.height;
  for (int64_t k = 0; k < n; ++k) {
    const uint32_t w = planes.data[k];
    area->depthPlane[k] = uint8_t(texelByte(w, 0));
    area->torsoPlane[k] = uint8_t(texelByte(w, 1));
    area->facePlane[k] = uint8_t(texelByte(w, 2));
  }
}

void textureToArea(const vlmimg_st& texture, int madeWidth, int madeHeight, tmpfiles* area) {
  area->madeWidth = madeWidth;
  area->madeHeight = madeHeight;
  std::memcpy(area->outputTexture, texture.data,
              size_t(texture.width) * size_t(texture.height) * sizeof(uint32_t));
}

// Step 8: the make-over proper in the template's frame, cut to the crop.
bool makeOverProper(const MftTemplate& t, TemplateTexels* images, vlmfeature_st* face,
                    vlmfeature_st* templ, RunState* run, int planeSide[2], int textureSide[2],
                    tmpfiles* area) {
  vlmfeature_st out;
  std::memset(&out, 0, sizeof out);
  CTInfo_t ctFace = CTIdentityInfo(), ctTemplate = t.skin;
  if (!VLMImgInit(&run->made, images->picture.width, images->picture.height, nullptr) ||
      !VLMakeOver(&run->made, &out, &run->face, face, &images->picture, templ, &images->sampling,
                  &images->blend, nullptr, &run->map, &ctFace, &ctTemplate, t.ratio, t.flags))
    return false;
  convertIntoRectangle(&out, t.ltrb);
  if (!VLMDeformImg(&images->planes, &run->map) ||
      !VLMImgInitCrop(&run->cutPlanes, planeSide[0], planeSide[1], &images->planes, t.ltrb) ||
      !VLMImgInitCrop(&run->cutTexture, textureSide[0], textureSide[1], &run->made, t.ltrb))
    return false;
  planesToArea(run->cutPlanes, area);
  textureToArea(run->cutTexture, run->made.width, run->made.height, area);
  pointsToArea(out, area);
  return true;
}

// Step 9: the overlay in the face's frame. The planes follow the template
// picture into that frame by the same placing.
bool overlayVariant(const MftTemplate& t, TemplateTexels* images, vlmfeature_st* face,
                    vlmfeature_st* templ, RunState* run, int planeSide[2], tmpfiles* area) {
  CTInfo_t ctFace = CTIdentityInfo(), ctTemplate = t.skin;
  Mat3f placing = identityMat3f();
  if (!VlOverlay(&run->face, face, &images->picture, &images->sampling, &images->blend, templ,
                 &run->map, placing, &ctFace, &ctTemplate, t.ratio, t.flags) ||
      !VLMImgInit(&run->cutPlanes, planeSide[0], planeSide[1], nullptr))
    return false;
  VLMImgTransform(&run->cutPlanes, &images->planes, inv(placing));
  const float identity[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  convertIntoRectangle(face, identity);
  planesToArea(run->cutPlanes, area);
  textureToArea(run->face, run->face.width, run->face.height, area);
  pointsToArea(*face, area);
  return true;
}

}  // namespace

int VlMakeOverDir(int mode, unsigned flags, const char* templatePath, const char* outPath,
                  tmpfiles* area) {
  return VlMakeOverPath(mode, flags, templatePath, outPath, area);
}

int VlMakeOverPath(int mode, unsigned, const char* templatePath, const char*, tmpfiles* area) {
  if (mode < kMakeOverModeFirst || mode > kMakeOverModeLast || !area || !areaCountsHeld(*area))
    return 0;
  vlmfeature_st face;
  faceFeaturesFromArea(*area, &face);
  MftTemplate* t = static_cast<MftTemplate*>(std::malloc(sizeof(MftTemplate)));
  if (!t) return 0;
  int ok = VLMReadMFT(t, templatePath) == 0;
  vlmfeature_st& templ = t->features;
  if (ok) ok = VLMFeatEdge(&face, &t->edges) && VLMFeatEdge(&templ, &t->edges);
  int textureSide[2] = {sideOr512(area->textureWidth), sideOr512(area->textureHeight)};
  int planeSide[2] = {sideOr512(area->planeWidth), sideOr512(area->planeHeight)};
  RunState run;
  if (ok) ok = VLMImgInit(&run.face, textureSide[0], textureSide[1], area->inputTexture);
  if (ok) {
    const int64_t n = int64_t(textureSide[0]) * textureSide[1];
    for (int64_t k = 0; k < n; ++k) run.face.data[k] |= 0xFF000000u;
  }
  TemplateTexels images;
  if (ok) ok = readTemplateImages(templatePath, &images);
  if (ok) {
    const bool overlay = t->flags[kFlagKeepAngle] || t->ratio < 0.0f;
    ok = overlay ? overlayVariant(*t, &images, &face, &templ, &run, planeSide, area)
                 : makeOverProper(*t, &images, &face, &templ, &run, planeSide, textureSide, area);
  }
  if (ok) {
    area->textureWidth = textureSide[0], area->textureHeight = textureSide[1];
    area->planeWidth = planeSide[0], area->planeHeight = planeSide[1];
  }
  std::free(t);
  return ok;
}

}  // namespace velmora
