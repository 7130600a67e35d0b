// Face-free pictures the trainer draws itself: the regular textures that
// pass face cascades trained on photos alone (printed text, chessboards and
// grids seen in perspective, dot and cell patterns, round embossed objects).
// They are scanned as the face-free photos are, through the analysis's
// square in its four turns, so the children meet them at the pixels the
// product's search reads.
//
// Pictures are bottom-up colour photos (training_photos.h); the text is
// drawn in the game's font with the engine's rasterizer.
#pragma once

#include <random>
#include <string>

#include "tools/cascades/training_photos.h"

namespace cascades {

enum class SyntheticKind { kText, kChecker, kGrid, kDots, kCells, kCoins };
constexpr int kSyntheticKinds = 6;

// requires: width, height in 64 .. 2048; fontPath names a TrueType font
//           (read for text pictures only).
// ensures:  *out := a picture of the kind, drawn from rng alone (the same rng
//           state gives the same pixels), with its own light, blur and
//           noise; false (with the reason logged) when the font cannot be
//           read, *out then unchanged.
bool drawSyntheticNegative(SyntheticKind kind, int width, int height, const std::string& fontPath,
                           std::mt19937* rng, Photo* out);

}  // namespace cascades
