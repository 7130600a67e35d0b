// Composing the face textures of a model and storing them (model_build.h).
// Texels: red in the top byte, alpha in the lowest, rows from the bottom;
// alpha planes n x n bytes. Stored images are byte-reversed to red, green,
// blue, alpha memory order.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "facekit/analysis/cal/cal_random.h"
#include "facekit/analysis/cal/cal_sample.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/model_build.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/scratch.h"

namespace velmora {
namespace {

constexpr double kSmoothingFactor = 2.4424994e-6;
constexpr float kMinEyeDistance = 0.0001f;
constexpr float kGrainBase = 0.9f, kGrainSpread = 3.0f;
// Rows below which a loop stays on one thread.
constexpr int kRowsPerBand = 32;

// Slots of the composed textures and of the template's planes.
constexpr int kSlotFace = 0, kSlotInner = 1, kSlotChin = 2, kSlotTorso = 12, kSlotDepth = 13,
              kSlotPresetMap = 16;

// Texture ids in storing order, and the slot each is stored from.
constexpr int kStoreOrder[18][2] = {{0, 0},   {1, 2},   {2, 9},   {3, 5},   {4, 4},   {13, 3},
                                    {14, 8},  {15, 7},  {16, 6},  {17, 1},  {12, 10}, {5, 15},
                                    {6, 17},  {7, 18},  {8, 19},  {9, 20},  {10, 21}, {11, 22}};

uint32_t withAlpha(uint32_t texel, unsigned a) { return (texel & 0xFFFFFF00u) | (a & 255u); }

size_t texelBytes(int side) { return size_t(side) * size_t(side) * sizeof(uint32_t); }

uint32_t* newTexels(int side) { return static_cast<uint32_t*>(scratchTake(texelBytes(side))); }

// colours (side x side) with alpha from plane (n x n): taken as it is when
// the sides agree, else sampled in sixteenths of a plane pixel.
void applyAlpha(const uint32_t* colours, int side, const uint8_t* plane, int n, uint32_t* out) {
  parallelRows(side, kRowsPerBand, [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      for (int x = 0; x < side; ++x) {
        const int64_t k = int64_t(y) * side + x;
        const unsigned a =
            side == n ? plane[k]
                      : unsigned(ccal_interpo4(plane, unsigned(int64_t(x) * 16 * n / side),
                                               unsigned(int64_t(y) * 16 * n / side), n, n));
        out[k] = withAlpha(colours[k], a);
      }
  });
}

// The row weight of the border smoothing: 1 at and above the mouth, falling
// with the square of the distance below it in eye distances.
double rowWeight(float eyeDistance, float mouthY, int y, int side) {
  const double v = double(y) / double(side);
  if (eyeDistance < kMinEyeDistance || v >= double(mouthY)) return 1.0;
  const double g = (double(mouthY) - v) / double(eyeDistance);
  return g <= 1.0 ? 1.0 - g * g : 0.0;
}

// Every semi-transparent texel of radius above 1 takes the mean colour of
// the original over the square of half-width radius / 2, clipped.
bool smoothBorder(uint32_t* tex, int side, float eyeDistance, float mouthY) {
  uint32_t* copy = newTexels(side);
  if (!copy) return false;
  std::memcpy(copy, tex, texelBytes(side));
  parallelRows(side, kRowsPerBand, [&](int begin, int end) {
  for (int y = begin; y < end; ++y) {
    const double wy = rowWeight(eyeDistance, mouthY, y, side);
    for (int x = 0; x < side; ++x) {
      const int64_t k = int64_t(y) * side + x;
      const int a = int(tex[k] & 255u);
      if (a <= 0 || a >= 255) continue;
      const int radius = borderSmoothingRadius(wy, a);
      if (radius <= 1) continue;
      const int r = radius / 2;
      uint64_t sum[3] = {0, 0, 0}, count = 0;
      for (int v = std::max(0, y - r); v <= std::min(side - 1, y + r); ++v)
        for (int u = std::max(0, x - r); u <= std::min(side - 1, x + r); ++u) {
          const uint32_t c = copy[int64_t(v) * side + u];
          sum[0] += c >> 24, sum[1] += (c >> 16) & 255u, sum[2] += (c >> 8) & 255u;
          ++count;
        }
      tex[k] = uint32_t(sum[0] / count) << 24 | uint32_t(sum[1] / count) << 16 |
               uint32_t(sum[2] / count) << 8 | uint32_t(a);
    }
  }
  });
  scratchGive(copy, texelBytes(side));
  return true;
}

// requires: colours side x side texels.
bool fillSlot(ModelSlot* slot, int side, const uint32_t* colours, const uint8_t* plane, int n) {
  uint32_t* tex = newTexels(side);
  if (!tex) return false;
  applyAlpha(colours, side, plane, n, tex);
  *slot = ModelSlot{side, side, tex};
  return true;
}

// Texture slot 1's alpha grain when the eye mode is off.
void addGrain(ModelSlot* slot) {
  uint32_t* tex = static_cast<uint32_t*>(slot->pixels);
  const int64_t count = int64_t(slot->width) * slot->height;
  for (int64_t k = 0; k < count; ++k) {
    const float mean = (cal_frand0p() + cal_frand0p() + cal_frand0p() + cal_frand0p()) / 4.0f;
    const float f = std::clamp(kGrainBase + (mean - 0.5f) * kGrainSpread, 0.0f, 1.0f);
    tex[k] = withAlpha(tex[k], unsigned(float(tex[k] & 255u) * f));
  }
}

void reverseBytes(uint32_t* tex, int64_t count) {
  for (int64_t k = 0; k < count; ++k) tex[k] = __builtin_bswap32(tex[k]);
}

}  // namespace

int borderSmoothingRadius(double wy, int a) {
  return int(kSmoothingFactor * wy * double(a) * double(255 - a) * double(255 - a)) + 1;
}

int composeFaceTexture(const genModelParam& gm, const uint32_t* texA, const uint32_t* texB,
                       const FaceAlphaMasks& masks, float mouthY, ModelBuild* build) {
  const int b = gm.makeOverSize, n = gm.modelSize;
  const int texSize = gm.compositionSize ? b : n;
  ModelSlot* slots = build->slots;
  // Slot 0: the face alpha, at the make-over size, smoothed at its border.
  if (!slots[kSlotFace].pixels) {
    if (!fillSlot(&slots[kSlotFace], b, b == n ? texA : texB, masks.faceAlpha, n)) return 0;
    if (gm.borderSmoothing &&
        !smoothBorder(static_cast<uint32_t*>(slots[kSlotFace].pixels), b, gm.eyeDistance, mouthY))
      return 0;
  }
  // Slot 1: the inner alpha at the composition size.
  if (!slots[kSlotInner].pixels) {
    const uint32_t* colours =
        texSize == n ? texA : static_cast<const uint32_t*>(slots[kSlotFace].pixels);
    if (!fillSlot(&slots[kSlotInner], texSize, colours, masks.innerAlpha, n)) return 0;
  }
  // Slot 2: the chin alpha at the model size.
  if (!slots[kSlotChin].pixels && !fillSlot(&slots[kSlotChin], n, texA, masks.chinAlpha, n))
    return 0;
  return 1;
}

int storeModelImages(ModelBuild* build, faceBinMem* container, int eyeMode) {
  ModelSlot* slots = build->slots;
  if (!eyeMode && slots[kSlotInner].pixels) addGrain(&slots[kSlotInner]);
  for (const auto& entry : kStoreOrder) {
    ModelSlot& s = slots[entry[1]];
    if (!s.pixels) continue;
    uint32_t* tex = static_cast<uint32_t*>(s.pixels);
    reverseBytes(tex, int64_t(s.width) * s.height);
    if (container->addImage(entry[0], reinterpret_cast<const unsigned char*>(tex),
                            unsigned(s.width), unsigned(s.height)) != 0)
      return 0;
  }
  const int maps[3][2] = {{2, kSlotPresetMap}, {0, kSlotDepth}, {1, kSlotTorso}};
  for (const auto& entry : maps) {
    const ModelSlot& s = slots[entry[1]];
    if (!s.pixels) continue;
    if (container->addMap(entry[0], static_cast<const unsigned char*>(s.pixels), unsigned(s.width),
                          unsigned(s.height)) != 0)
      return 0;
  }
  return 1;
}

}  // namespace velmora
