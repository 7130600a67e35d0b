// The changes of the validation's robustness sweep that act on the pixels
// of a square (roll and scale are made by the cut, face_square.h).
#pragma once

#include <cstdint>
#include <vector>

namespace cascades {

// One variant of the sweep; the neutral values change nothing.
struct Variant {
  const char* group;   // "roll", "scale", "noise", "light", "jpeg" or "none"
  float roll = 0.0f;   // degrees
  float scale = 1.0f;  // face size relative to the plain cut
  float noise = 0.0f;  // sigma of Gaussian grey noise added to every channel
  float gain = 1.0f;   // brightness: every channel times this
  float contrast = 1.0f;  // channels about 128 times this
  int jpegQuality = 0;    // 0: no JPEG round trip
};

// The sweep: none; roll -20..+20 in 5-degree steps; scale 0.6..1.4 in 0.1
// steps; noise sigma 5, 10, 15; brightness and contrast 0.7 and 1.3; JPEG
// quality 30.
std::vector<Variant> robustnessSweep();

// ensures: a short label of the variant, e.g. "roll -15".
void variantLabel(const Variant& v, char* out, int size);

// requires: words packed colour (st_image.h), width x height.
// ensures:  gain, contrast and noise (seeded) applied, channels clamped to
//           0..255; then, when jpegQuality > 0, the words replaced by their
//           JPEG round trip at that quality. False when the codec fails.
bool applyVariant(const Variant& v, uint32_t seed, int width, int height, std::vector<int>* words);

}  // namespace cascades
