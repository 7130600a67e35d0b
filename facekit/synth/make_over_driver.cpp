// The make-over driver (make_over_driver.h): template container in, work
// area out. Template images come decoded rows bottom-up and widened to
// texels with alpha 255, read once per template file (template_cache.h);
// the planes image carries depth in red, torso factor in green and the face
// mask in blue.
#include "facekit/synth/make_over_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "facekit/synth/line_warp.h"
#include "facekit/synth/make_over.h"
#include "facekit/synth/mft_text.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/template_cache.h"
#include "facekit/synth/vlm_feature.h"
#include "facekit/synth/vlm_image.h"

namespace velmora {
namespace {

constexpr int kDefaultSide = 512;

int sideOr512(int side) { return side > 0 ? side : kDefaultSide; }

// The build's own copies of the template images it changes (the picture,
// blend mask and planes are deformed in place) and the kept sampling mask,
// which it only reads.
struct TemplateTexels {
  std::shared_ptr<const DecodedTemplate> decoded;
  vlmimg_st planes{}, picture{}, blend{};
  const vlmimg_st* sampling = nullptr;
  ~TemplateTexels() {
    VLMImgFree(&planes);
    VLMImgFree(&picture);
    VLMImgFree(&blend);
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

bool copyImage(const vlmimg_st& from, vlmimg_st* to) {
  return VLMImgInit(to, from.width, from.height, from.data) != 0;
}

// Steps 2, 5 and 6: the template (kept, or read now) and the build's copies.
bool takeTemplate(const char* path, TemplateTexels* t) {
  t->decoded = decodedTemplate(path);
  if (!t->decoded) return false;
  t->sampling = &t->decoded->sampling;
  return copyImage(t->decoded->planes, &t->planes) &&
         copyImage(t->decoded->picture, &t->picture) && copyImage(t->decoded->blend, &t->blend);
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
      !VLMakeOver(&run->made, &out, &run->face, face, &images->picture, templ, images->sampling,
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
  if (!VlOverlay(&run->face, face, &images->picture, images->sampling, &images->blend, templ,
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
  TemplateTexels images;
  if (!takeTemplate(templatePath, &images)) return 0;
  MftTemplate* t = static_cast<MftTemplate*>(std::malloc(sizeof(MftTemplate)));
  if (!t) return 0;
  *t = images.decoded->mft;
  vlmfeature_st& templ = t->features;
  int ok = VLMFeatEdge(&face, &t->edges) && VLMFeatEdge(&templ, &t->edges);
  int textureSide[2] = {sideOr512(area->textureWidth), sideOr512(area->textureHeight)};
  int planeSide[2] = {sideOr512(area->planeWidth), sideOr512(area->planeHeight)};
  RunState run;
  if (ok) ok = VLMImgInit(&run.face, textureSide[0], textureSide[1], area->inputTexture);
  if (ok) {
    const int64_t n = int64_t(textureSide[0]) * textureSide[1];
    for (int64_t k = 0; k < n; ++k) run.face.data[k] |= 0xFF000000u;
  }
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
