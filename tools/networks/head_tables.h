// The analysis tables authored from label statistics: the head template's
// gauge, the mean head contour in the eye-mouth frame, the jaw map and the
// cheek candidate table of the side contours.
#pragma once

#include <vector>

#include "tools/networks/face_samples.h"

namespace networks {

// The landmarks of one face in face-frame units (y up).
struct FrameFace {
  Landmarks points;
};

// The gauge frame of a face: P0 the second eye, P1 the first, P2 the
// mouth centre; u across (toward the first eye), v up, in units of
// |eye midpoint - P2|.
void gaugeOf(const Landmarks& face, Point p, float* u, float* v);

// requires: faces not empty.
// ensures:  24 floats, (u, v) of the 12 gauge points: 0 and 1 the forehead
//           corners (side 1, side 0), 2..5 the cheek of side 0 from the eye
//           line down, 6 and 7 the chin (side 0, side 1), 8..11 the cheek of
//           side 1 upward; symmetric, from the mean labelled jaw. With
//           centreChin the chin is moved down by the middle of the chin
//           search's range (which moves it 0.20 down and 0.32 up), 0.06, so
//           the search reaches nearly as far below the mean labelled chin
//           as above it.
void headTemplate(const std::vector<FrameFace>& faces, float* gauge, bool centreChin = false);

// ensures: n points of the mean head contour (hair designed over the mean
//          labelled jaw), in the eye-mouth frame, from the bottom of the
//          picture's left side over the head to the bottom of its right side.
std::vector<float> meanContour(const std::vector<FrameFace>& faces, int n);

// ensures: 32 x 32 weights: row r the mouth-to-eye ratio class
//          (|mouth - eye midpoint| / eye distance - 0.7) * 32, column the
//          chin-to-mouth ratio (|chin - eye midpoint| / |mouth - eye
//          midpoint| - 1.2) * 32; a Gaussian about the labels' regression of
//          the column on the row, raised to a floor of 80 within 2.5
//          standard deviations.
void jawMap(const std::vector<FrameFace>& faces, unsigned char* map);

// ensures: the 4,096-byte candidate table (32 x 32 words of 32 bits, bit c
//          of word (a, b) marks the curve (a, b, c)): every cell within two
//          steps of a labelled face side's positions at the side frame's
//          heights 1.0, 0.5 and 0.0; returns the number of set bits.
int cheekCandidates(const std::vector<FrameFace>& faces, std::vector<unsigned char>* table);

}  // namespace networks
