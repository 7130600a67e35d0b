// The make-over and its overlay variant (make_over.h). Per-texel blends are
// integers with an exact division by 255; colour statistics are gathered
// once over packed sample lists.
#include "facekit/synth/make_over.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "facekit/synth/histogram_transfer.h"
#include "facekit/synth/line_warp.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/scratch.h"
#include "facekit/contract.h"
#include "facekit/synth/vlm_feature.h"
#include "facekit/synth/vlm_image.h"

namespace velmora {
namespace {

bool sameSize(const vlmimg_st* a, const vlmimg_st* b) {
  return a->data && b->data && a->width == b->width && a->height == b->height;
}

// Counts of a feature set within their arrays.
bool countsHeld(const vlmfeature_st* f) {
  for (int g = 0; g < kFeatGroups; ++g)
    if (f->count[g] < 0 || f->count[g] > kFeatGroupPoints) return false;
  return f->edgeCount >= 0 && f->edgeCount <= kMaxFeatEdges;
}

// The run-time checks of the images and counts both variants take from
// template files and the analysis.
bool inputsHeld(const vlmimg_st* base, const vlmimg_st* sampleMask, const vlmimg_st* blendMask,
                const vlmfeature_st* faceFeatures, const vlmfeature_st* templateFeatures) {
  return sameSize(sampleMask, base) && sameSize(blendMask, base) && countsHeld(faceFeatures) &&
         countsHeld(templateFeatures) && faceFeatures->edgeCount == templateFeatures->edgeCount;
}

// Rows below which the per-texel blend stays on one thread.
constexpr int kRowsPerBand = 32;

// Colours (3 bytes a pixel, row order) of an image where one mask byte is
// above the threshold.
struct SampleList {
  uint8_t* rgb = nullptr;
  int count = 0;
  size_t room = 0;
  ~SampleList() { scratchGive(rgb, room); }
};

bool gatherSamples(const vlmimg_st* image, const vlmimg_st* mask, int maskByte, SampleList* out) {
  if (!sameSize(mask, image)) return false;
  const int64_t n = int64_t(image->width) * image->height;
  out->room = size_t(n) * 3;
  out->rgb = static_cast<uint8_t*>(scratchTake(out->room));
  if (!out->rgb) return false;
  for (int64_t k = 0; k < n; ++k) {
    if (texelByte(mask->data[k], maskByte) <= kSampleMaskThreshold) continue;
    const uint32_t w = image->data[k];
    uint8_t* p = out->rgb + 3 * int64_t(out->count++);
    p[0] = uint8_t(w), p[1] = uint8_t(w >> 8), p[2] = uint8_t(w >> 16);
  }
  return true;
}

// The placing transform onto the target frame (template for the make-over,
// face for the overlay). Fails on degenerate eyes and mouth.
bool placingTransform(const vlmfeature_st* target, const vlmimg_st* targetImage,
                      const vlmfeature_st* source, const vlmimg_st* sourceImage, bool affine,
                      Mat3f* M) {
  const Mat3f T = GetFeatMat3f(target), S = GetFeatMat3f(source);
  if (!isUsablePlacing(T) || !isUsablePlacing(S)) return false;
  *M = affine ? T * inv(S)
              : GetSimilarityMat3f(T, float(targetImage->width), float(targetImage->height), S,
                                   float(sourceImage->width), float(sourceImage->height));
  return isUsablePlacing(*M);
}

// Histogram matching of the face list to the template list, applied to the
// face list and to every texel of faceImage.
bool matchHistograms(SampleList* faceList, const SampleList* templateList, vlmimg_st* faceImage) {
  HGTransform_t h;
  HGTGetRGB(&h, faceList->count, faceList->rgb, kHgtSource);
  HGTGetRGB(&h, templateList->count, templateList->rgb, kHgtTarget);
  if (!HGTCompTable(&h)) return false;
  HGTApplyRGB(&h, faceList->count, faceList->rgb);
  HGTApplyRGBA(&h, faceImage->width * faceImage->height,
               reinterpret_cast<uint8_t*>(faceImage->data));
  return true;
}

// Statistics of both lists, or the identity for both with NOCOLFIX. The
// template's are kept when preset (SKINCOLOR).
bool colourStatistics(const SampleList& faceList, const SampleList& templateList,
                      const bool* flags, CTInfo_t* ctFace, CTInfo_t* ctTemplate,
                      CTInfo_t* templateUsed) {
  if (flags[kFlagNoColFix]) {
    *ctFace = *templateUsed = CTIdentityInfo();
    if (!flags[kFlagSkinColor]) *ctTemplate = *templateUsed;
    return true;
  }
  if (!CTGetInfo(ctFace, faceList.count, faceList.rgb)) return false;
  if (!flags[kFlagSkinColor] && !CTGetInfo(ctTemplate, templateList.count, templateList.rgb))
    return false;
  *templateUsed = *ctTemplate;
  return true;
}

uint32_t blendTexel(uint32_t p, uint32_t q, unsigned a) {
  unsigned c[3];
  for (int k = 0; k < 3; ++k) c[k] = ((255u - a) * texelByte(p, k) + a * texelByte(q, k)) / 255u;
  return packRGBA(c[0], c[1], c[2], 0);
}

enum class PixelTransfer { kPlain, kLipTrans, kLipEnhance };

struct TransferSet {
  PixelTransfer kind;
  const CTInfo_t* target;
  const CTInfo_t* source;
  const CTCLInfo_t* targetLips;
  const CTCLInfo_t* sourceLips;
};

// The transfer of one texel, its word (colour and the alpha that sets the
// gain) in, the recoloured word out.
uint32_t transferTexel(uint32_t w, const TransferSet& t, const CTTransfer_t& plain) {
  uint8_t r = uint8_t(w), g = uint8_t(w >> 8), b = uint8_t(w >> 16);
  const float gain = float(texelByte(w, 3)) / 255.0f;
  switch (t.kind) {
    case PixelTransfer::kPlain: CTApplyPixAlphaPrepared(&r, &g, &b, gain, plain); break;
    case PixelTransfer::kLipTrans:
      CTCLApplyPixAlphaLipTrans(&r, &g, &b, gain, t.target, t.source, t.targetLips, t.sourceLips);
      break;
    case PixelTransfer::kLipEnhance:
      CTCLApplyPixAlphaLipEnhance(&r, &g, &b, gain, t.target, t.source, t.targetLips,
                                  t.sourceLips);
      break;
  }
  return packRGBA(r, g, b, texelByte(w, 3));
}

// The transfer's results by texel word, for the texels of one band: the
// transfer is a pure function of the word, and a drawn template repeats a
// few colours over most of its face, so most texels find their result here.
class TransferMemo {
 public:
  TransferMemo() { std::memset(used_, 0, sizeof used_); }

  uint32_t get(uint32_t w, const TransferSet& t, const CTTransfer_t& plain) {
    const uint32_t slot = (w * 2654435761u) >> (32 - kBits);
    if (used_[slot] && key_[slot] == w) return value_[slot];
    used_[slot] = true;
    key_[slot] = w;
    return value_[slot] = transferTexel(w, t, plain);
  }

 private:
  static constexpr int kBits = 12;
  uint32_t key_[1 << kBits];
  uint32_t value_[1 << kBits];
  bool used_[1 << kBits];
};

// Steps 11 to 13: where the mask lets the face show (a != 255) the
// recoloured image's texel is passed through the transfer; then
// recoloured := ((255 - a) recoloured + a other) / 255 with alpha 0. Steps 11
// and 12 recolour the placed face against the template; step 13 the template
// against the face.
void blendThroughMask(vlmimg_st* recoloured, const vlmimg_st* other, const vlmimg_st* blendMask,
                      const TransferSet& t) {
  const int64_t w = recoloured->width;
  const CTTransfer_t plain = CTPrepareTransfer(t.target, t.source);
  parallelRows(recoloured->height, kRowsPerBand, [&](int begin, int end) {
    TransferMemo memo;
    for (int64_t k = begin * w; k < end * w; ++k) {
      const unsigned a = texelByte(blendMask->data[k], 0);
      uint32_t p = recoloured->data[k];
      if (a != 255u) p = memo.get(p, t, plain);
      recoloured->data[k] = blendTexel(p, other->data[k], a);
    }
  });
}

bool lipVariantApplies(const CTCLInfo_t& faceLips) {
  return double(faceLips.count0) > kLipCountFactor * double(faceLips.count1) &&
         faceLips.centre0 < kLipCentreLimit;
}

void emptyMap(vlmdefmap_st* map) { *map = vlmdefmap_st{0, 0, nullptr}; }

}  // namespace

Mat3f GetSimilarityMat3f(Mat3f A, float wA, float hA, Mat3f B, float wB, float hB) {
  float a[3][2], b[3][2], ca[2] = {0, 0}, cb[2] = {0, 0};
  for (int i = 0; i < 3; ++i) {
    a[i][0] = A.m[i] * wA, a[i][1] = A.m[3 + i] * hA;
    b[i][0] = B.m[i] * wB, b[i][1] = B.m[3 + i] * hB;
    for (int c = 0; c < 2; ++c) ca[c] += a[i][c] / 3.0f, cb[c] += b[i][c] / 3.0f;
  }
  // Rotation by angle(da) - angle(db), da and db the centroid-to-mouth directions.
  const float la = len2df(a[2][0] - ca[0], a[2][1] - ca[1]);
  const float lb = len2df(b[2][0] - cb[0], b[2][1] - cb[1]);
  const float dax = (a[2][0] - ca[0]) / la, day = (a[2][1] - ca[1]) / la;
  const float dbx = (b[2][0] - cb[0]) / lb, dby = (b[2][1] - cb[1]) / lb;
  const float cosR = dax * dbx + day * dby, sinR = day * dbx - dax * dby;
  auto rotate = [&](const float p[2], float out[2]) {
    out[0] = cosR * p[0] - sinR * p[1];
    out[1] = sinR * p[0] + cosR * p[1];
  };
  float num = 0, den = 0;
  for (int i = 0; i < 3; ++i) {
    const float db[2] = {b[i][0] - cb[0], b[i][1] - cb[1]};
    float rb[2];
    rotate(db, rb);
    num += (a[i][0] - ca[0]) * rb[0] + (a[i][1] - ca[1]) * rb[1];
    den += sqr2df(db[0], db[1]);
  }
  const float s = num / den;
  float rcb[2];
  rotate(cb, rcb);
  const float t[2] = {ca[0] - s * rcb[0], ca[1] - s * rcb[1]};
  Mat3f mapped{};
  for (int i = 0; i < 3; ++i) {
    float rb[2];
    rotate(b[i], rb);
    mapped.m[i] = (s * rb[0] + t[0]) / wA;
    mapped.m[3 + i] = (s * rb[1] + t[1]) / hA;
    mapped.m[6 + i] = 1.0f;
  }
  return mapped * inv(B);
}

int VLMakeOver(vlmimg_st* out, vlmfeature_st* outFeatures, vlmimg_st* face,
               vlmfeature_st* faceFeatures, vlmimg_st* base, const vlmfeature_st* templateFeatures,
               const vlmimg_st* sampleMask, vlmimg_st* blendMask, const vlmimg_st* extra,
               vlmdefmap_st* defMap, CTInfo_t* ctFace, CTInfo_t* ctTemplate, float ratio,
               const bool flags[kTemplateFlagCount]) {
  emptyMap(defMap);
  if (!sameSize(out, base) || !inputsHeld(base, sampleMask, blendMask, faceFeatures,
                                          templateFeatures) ||
      !face->data || (extra && int64_t(extra->width) * extra->height <
                                   int64_t(blendMask->width) * blendMask->height))
    return 0;
  Mat3f M;
  if (!placingTransform(templateFeatures, base, faceFeatures, face, flags[kFlagAffine], &M))
    return 0;
  if (flags[kFlagGrayscale]) VLMImgGrayscale(face);
  VLMFeatTransform(faceFeatures, M);
  VLMImgTransform(out, face, inv(M));

  SampleList faceList, templateList;
  if (!gatherSamples(out, sampleMask, 1, &faceList) ||
      !gatherSamples(base, sampleMask, 0, &templateList))
    return 0;
  if (flags[kFlagHistgram] && !matchHistograms(&faceList, &templateList, out)) return 0;
  // The lip variant needs two colour clusters in the face's skin samples,
  // and for the lip transfer in the template's too. Where a list holds one
  // colour (a drawn template's flat skin) the variant does not apply and the
  // plain transfer runs, rather than the whole make-over failing.
  CTCLInfo_t faceLips{}, templateLips{};
  const bool lips =
      (flags[kFlagLipTrans] || flags[kFlagLipEnhance]) &&
      CTCLGetInfo(&faceLips, faceList.count, faceList.rgb) &&
      (!flags[kFlagLipTrans] || CTCLGetInfo(&templateLips, templateList.count, templateList.rgb));
  CTInfo_t templateUsed;
  if (!colourStatistics(faceList, templateList, flags, ctFace, ctTemplate, &templateUsed))
    return 0;

  VLMFeatMorph(outFeatures, faceFeatures, templateFeatures, ratio);
  if (!flags[kFlagNoDeform]) {
    if (!VLMDefMapGen(defMap, base->width, base->height, templateFeatures, outFeatures, flags))
      return 0;
    if (!VLMDeformImg(base, defMap) || !VLMDeformImg(blendMask, defMap)) return 0;
  }
  if (extra) VLMImgADD(blendMask, extra);

  if (lips && lipVariantApplies(faceLips)) {
    const PixelTransfer kind =
        flags[kFlagLipTrans] ? PixelTransfer::kLipTrans : PixelTransfer::kLipEnhance;
    blendThroughMask(out, base, blendMask, {kind, &templateUsed, ctFace, &templateLips, &faceLips});
  } else if (!flags[kFlagInvColFix]) {
    blendThroughMask(out, base, blendMask,
                     {PixelTransfer::kPlain, &templateUsed, ctFace, nullptr, nullptr});
  } else {
    // The roles swap: the template moves to the face's colours, the blend is
    // written into base, and out and base exchange their texels.
    blendThroughMask(base, out, blendMask,
                     {PixelTransfer::kPlain, ctFace, &templateUsed, nullptr, nullptr});
    std::swap(out->data, base->data);
  }
  return 1;
}

int VlOverlay(vlmimg_st* out, const vlmfeature_st* faceFeatures, const vlmimg_st* base,
              const vlmimg_st* sampleMask, const vlmimg_st* blendMask,
              vlmfeature_st* templateFeatures, vlmdefmap_st* defMap, Mat3f& placing,
              CTInfo_t* ctFace, CTInfo_t* ctTemplate, float ratio,
              const bool flags[kTemplateFlagCount]) {
  emptyMap(defMap);
  if (!out->data || !inputsHeld(base, sampleMask, blendMask, faceFeatures, templateFeatures))
    return 0;
  Mat3f M;
  if (!placingTransform(faceFeatures, out, templateFeatures, base, flags[kFlagAffine], &M))
    return 0;
  placing = M;
  VLMFeatTransform(templateFeatures, M);

  const Mat3f back = inv(M);
  vlmimg_st picture{}, blend{}, sampling{};
  int ok = VLMImgInit(&picture, out->width, out->height, nullptr) &&
           VLMImgInit(&blend, out->width, out->height, nullptr) &&
           VLMImgInit(&sampling, out->width, out->height, nullptr);
  SampleList faceList, templateList;
  CTInfo_t templateUsed;
  if (ok) {
    VLMImgTransform(&picture, base, back);
    VLMImgTransform(&blend, blendMask, back);
    VLMImgTransform(&sampling, sampleMask, back);
    ok = gatherSamples(out, &sampling, 1, &faceList) &&
         gatherSamples(base, sampleMask, 0, &templateList);
  }
  if (ok && flags[kFlagHistgram]) ok = matchHistograms(&faceList, &templateList, out);
  if (ok) ok = colourStatistics(faceList, templateList, flags, ctFace, ctTemplate, &templateUsed);
  if (ok) {
    if (!flags[kFlagInvColFix])
      CTApply_uint(out->width * out->height, out->data, &templateUsed, ctFace);
    else
      CTApply_uint(picture.width * picture.height, picture.data, ctFace, &templateUsed);
  }
  if (ok && !flags[kFlagNoDeform]) {
    vlmfeature_st morphed;
    VLMFeatMorph(&morphed, faceFeatures, templateFeatures, 1.0f - std::fabs(ratio));
    ok = VLMDefMapGen(defMap, out->width, out->height, &morphed, faceFeatures, flags) &&
         VLMDeformImg(&picture, defMap) && VLMDeformImg(&blend, defMap);
  }
  if (ok) VLMOverlay(out, &picture, &blend, 0);
  VLMImgFree(&picture);
  VLMImgFree(&blend);
  VLMImgFree(&sampling);
  return ok;
}

}  // namespace velmora
