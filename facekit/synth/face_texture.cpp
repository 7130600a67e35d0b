// Cutting the face square out of the photo (model_build.h). The square is
// set by the face outline (part 0) and parameters 7 and 8; the photo is
// halved while it is more than twice the texture's side and sampled
// bilinearly in the analysis' image direction. Output texels: red in the
// top byte, alpha in the lowest; rows from the bottom of the face.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/analysis/cal/cal_convert.h"
#include "facekit/analysis/cal/cal_sample.h"
#include "facekit/synth/model_build.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/scratch.h"

namespace velmora {
namespace {

constexpr float kPointMin = 0.001f, kPointMax = 0.999f;
constexpr float kNoOutlineHeight = -200000.0f;
// Rows below which sampling stays on one thread.
constexpr int kRowsPerBand = 32;

// The face square in the analysis frame: centre x, vertical centre, side.
struct FaceSquare {
  float cx, cy2, s;
};

int partCount(const synthParamPart& p) {
  return std::clamp(p.count, 0, synthParamPart::kMaxPoints);
}

// Step 1: the square from the outline's bounding box.
FaceSquare faceSquare(const synthParam& sp, const genModelParam& gm, int w, int h) {
  const float r7 = gm.frameHeightRatio, r8 = gm.frameVerticalOffset;
  const synthParamPart& outline = sp.parts[kSlotHeadOutline];
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  const int n = partCount(outline);
  for (int k = 0; k < n; ++k) {
    const float x = outline.points[k][0], y = outline.points[k][1];
    if (k == 0 || x < minX) minX = x;
    if (k == 0 || x > maxX) maxX = x;
    if (k == 0 || y < minY) minY = y;
    if (k == 0 || y > maxY) maxY = y;
  }
  const float cx = n ? (minX + maxX) / 2 : 0.0f, cy = n ? (minY + maxY) / 2 : 0.0f;
  const float height = n ? maxY - minY : kNoOutlineHeight;
  FaceSquare q{cx, 0, height / r7};
  q.cy2 = cy + (0.5f - r8) * q.s;
  if (gm.fitFrame) {
    const float mx = cx <= 0.5f ? cx : 1.0f - cx;
    const float my = q.cy2 <= 0.5f ? q.cy2 : 1.0f - q.cy2;
    const bool turned = sp.imageDirection == 1 || sp.imageDirection == 3;
    const float aspect = turned ? float(h) / float(w) : float(w) / float(h);
    q.s = std::min({q.s, 2.0f * mx * aspect, 2.0f * my});
    q.cy2 = cy + q.s * (0.5f - r8);
  }
  return q;
}

void toSquare(float p[2], const FaceSquare& q) {
  p[0] = std::clamp((p[0] - (q.cx - q.s / 2)) / q.s, kPointMin, kPointMax);
  p[1] = std::clamp((p[1] - (q.cy2 - q.s / 2)) / q.s, kPointMin, kPointMax);
}

void movePointsIntoSquare(synthParam* sp, const FaceSquare& q) {
  for (int p = 0; p < kSlotSecondEyeRegion + 1; ++p)
    for (int k = 0; k < partCount(sp->parts[p]); ++k) toSquare(sp->parts[p].points[k], q);
  for (int k = 0; k < sp->contourCount && sp->contour; ++k) toSquare(sp->contour + 2 * k, q);
}

// Step 2: distance of the two eye centres (points 1, 2, 4, 5 of parts 1, 2).
float eyeDistance(const synthParam& sp) {
  float c[2][2] = {};
  for (int e = 0; e < 2; ++e)
    for (int k : {1, 2, 4, 5})
      for (int d = 0; d < 2; ++d) c[e][d] += sp.parts[kSlotFirstEye + e].points[k][d] / 4.0f;
  return std::hypot(c[0][0] - c[1][0], c[0][1] - c[1][1]);
}

struct Photo {
  const unsigned char* rgb;
  int w, h;
};

// Step 5: one texture of side size sampled from the (halved) photo.
void sampleSquare(const Photo& photo, const FaceSquare& q, int direction,
                  const genModelParam& gm, int size, uint32_t* tex) {
  const int w = photo.w, h = photo.h;
  const float L = (direction == 1 || direction == 3) ? float(w) : float(h);
  const float step = L * q.s / float(size);
  const float half = q.s / 2;
  uint32_t fill = 0;
  for (int c = 0; c < 4; ++c)
    fill |= uint32_t(int(std::clamp(gm.fillColour[c], 0.0f, 1.0f) * 255.0f)) << (24 - 8 * c);
  parallelRows(size, kRowsPerBand, [&](int begin, int end) {
  for (int k = begin; k < end; ++k) {
    uint32_t* row = tex + int64_t(size - 1 - k) * size;
    for (int i = 0; i < size; ++i) {
      const float di = (float(i) + 0.5f) * step, dk = (float(k) + 0.5f) * step;
      const float ri = (float(size - 1 - i) + 0.5f) * step, rk = (float(size - 1 - k) + 0.5f) * step;
      float X, Y;
      switch (direction) {
        case 1:
          X = L * (q.cy2 - half) + rk - 0.5f;
          Y = float(h - w) / 2 + L * (q.cx - half) + di - 0.5f;
          break;
        case 2:
          X = float(w - h) / 2 + L * ((1 - q.cx) - half) + ri - 0.5f;
          Y = L * (q.cy2 - half) + rk - 0.5f;
          break;
        case 3:
          X = L * ((1 - q.cy2) - half) + dk - 0.5f;
          Y = float(h - w) / 2 + L * ((1 - q.cx) - half) + ri - 0.5f;
          break;
        default:
          X = float(w - h) / 2 + L * (q.cx - half) + di - 0.5f;
          Y = L * ((1 - q.cy2) - half) + dk - 0.5f;
          break;
      }
      if (gm.outsideFill == 1 && (X < 0 || X > float(w - 1) || Y < 0 || Y > float(h - 1))) {
        row[i] = fill;
        continue;
      }
      unsigned char c[3];
      cal_getInterpoRGB(photo.rgb, X, Y, w, h, c);
      row[i] = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | 255u;
    }
  }
  });
}

size_t texelBytes(int side) { return size_t(side) * size_t(side) * sizeof(uint32_t); }

uint32_t* newTexels(int side) { return static_cast<uint32_t*>(scratchTake(texelBytes(side))); }

uint32_t* copyOfTexels(const uint32_t* texels, int side) {
  uint32_t* copy = newTexels(side);
  if (copy) std::memcpy(copy, texels, texelBytes(side));
  return copy;
}

// Everything the sampled textures depend on besides the photo's content,
// which the photo's number stands for. Zero-filled before use, so compared
// as bytes.
struct TextureKey {
  uint64_t photoId;
  int32_t w, h, direction, makeOverSize, modelSize, outsideFill;
  float cx, cy2, s, fill[4];
};

// The textures of the last photo with a number, as sampled.
struct KeptTextures {
  TextureKey key;
  uint32_t* texA = nullptr;
  uint32_t* texB = nullptr;
};
KeptTextures g_keptTextures;

TextureKey textureKey(uint64_t photoId, int w, int h, const FaceSquare& q, int direction,
                      const genModelParam& gm) {
  TextureKey k;
  std::memset(&k, 0, sizeof k);
  k.photoId = photoId;
  k.w = w, k.h = h, k.direction = direction;
  k.makeOverSize = gm.makeOverSize, k.modelSize = gm.modelSize, k.outsideFill = gm.outsideFill;
  k.cx = q.cx, k.cy2 = q.cy2, k.s = q.s;
  std::memcpy(k.fill, gm.fillColour, sizeof k.fill);
  return k;
}

bool keptFor(const TextureKey& key) {
  return key.photoId != 0 && g_keptTextures.texA &&
         std::memcmp(&g_keptTextures.key, &key, sizeof key) == 0;
}

// Keeps copies of the textures under key in place of the kept ones; nothing
// kept when memory is short. Textures of a photo without a number leave the
// kept ones alone.
void keepTextures(const TextureKey& key, const uint32_t* a, const uint32_t* b) {
  if (key.photoId == 0) return;
  releaseFaceTextureCache();
  uint32_t* keptA = copyOfTexels(a, key.modelSize);
  uint32_t* keptB = b ? copyOfTexels(b, key.makeOverSize) : nullptr;
  if (!keptA || (b && !keptB)) {
    std::free(keptA);
    std::free(keptB);
    return;
  }
  g_keptTextures = KeptTextures{key, keptA, keptB};
}

// Step 3 and 5: the photo halved while more than twice the make-over size,
// then texA (n x n) and, when b != n, texB (b x b) sampled from it.
int sampleTextures(const unsigned char* rgb, int w, int h, const FaceSquare& q, int direction,
                   const genModelParam& gm, uint32_t** texA, uint32_t** texB) {
  const int b = gm.makeOverSize, n = gm.modelSize;
  // The halved photo is needed once per photo (the textures are kept), so
  // its buffer, as large as the photo, is not kept for later builds.
  unsigned char* work = nullptr;
  Photo photo{rgb, w, h};
  while (float(std::min(photo.w, photo.h)) / float(b) > 2.0f) {
    if (!work) {
      work = static_cast<unsigned char*>(std::malloc(size_t(w) * size_t(h) * 3));
      if (!work) return 0;
    }
    cal_halfImage3(photo.rgb, work, photo.w, photo.h);
    photo = Photo{work, photo.w / 2, photo.h / 2};
  }
  uint32_t* a = newTexels(n);
  uint32_t* bTex = b != n ? newTexels(b) : nullptr;
  if (!a || (b != n && !bTex)) {
    scratchGive(a, texelBytes(n));
    scratchGive(bTex, texelBytes(b));
    std::free(work);
    return 0;
  }
  if (bTex) sampleSquare(photo, q, direction, gm, b, bTex);
  sampleSquare(photo, q, direction, gm, n, a);
  std::free(work);
  *texA = a;
  *texB = bTex;
  return 1;
}

}  // namespace

void releaseFaceTextureCache() {
  std::free(g_keptTextures.texA);
  std::free(g_keptTextures.texB);
  g_keptTextures = KeptTextures{};
}

int resampleFaceTexture(synthParam* sp, genModelParam* gm, const unsigned char* rgb, int w,
                        int h, uint32_t** texA, uint32_t** texB, uint64_t photoId) {
  const int b = gm->makeOverSize, n = gm->modelSize;
  const float r7 = gm->frameHeightRatio, r8 = gm->frameVerticalOffset;
  FaceSquare q{0.5f, 0.5f, 1.0f};
  if (r7 >= 0 && r7 <= 1 && r8 >= 0 && r8 <= 1) {
    q = faceSquare(*sp, *gm, w, h);
    movePointsIntoSquare(sp, q);
  }
  gm->eyeDistance = eyeDistance(*sp);

  const TextureKey key = textureKey(photoId, w, h, q, sp->imageDirection, *gm);
  if (keptFor(key)) {
    uint32_t* a = copyOfTexels(g_keptTextures.texA, n);
    uint32_t* bTex = g_keptTextures.texB ? copyOfTexels(g_keptTextures.texB, b) : nullptr;
    if (!a || (g_keptTextures.texB && !bTex)) {
      scratchGive(a, texelBytes(n));
      scratchGive(bTex, texelBytes(b));
      return 0;
    }
    *texA = a;
    *texB = bTex;
    return 1;
  }
  if (!sampleTextures(rgb, w, h, q, sp->imageDirection, *gm, texA, texB)) return 0;
  keepTextures(key, *texA, *texB);
  return 1;
}

}  // namespace velmora
