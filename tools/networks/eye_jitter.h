// The eye points of the training frames made from the labelled eye centres:
// each coordinate moved by a Gaussian, as the finder errs. The finder's own
// errors have a heavier tail than one Gaussian (a few eyes 8-18 % of the
// eye distance off), so a share of the eyes may draw from a wider one.
#pragma once

#include <random>

#include "tools/networks/face_samples.h"

namespace networks {

struct EyeJitter {
  float sigma = 0.05f;    // per coordinate, in eye distances
  float tailShare = 0.0f;  // share of the eyes drawn with tailSigma instead (0: none)
  float tailSigma = 0.0f;
};

// Parses "S" (sigma) or "P,S" (tailShare, tailSigma) into *j; false when the
// text is not numbers in range (sigma 0 to 0.3, share 0 to 1).
bool parseEyeJitter(const char* text, bool tail, EyeJitter* j);

// requires: t1 != t2, j within parseEyeJitter's ranges.
// ensures: *e1, *e2 are t1, t2 each moved by its draw. Without a tail the
// generator is drawn exactly as by four normal draws of sigma (so a run
// without the option makes the frames it always made); with one, each eye
// first draws whether it is a tail eye.
void jitterEyes(const EyeJitter& j, Point t1, Point t2, std::mt19937& rng, Point* e1, Point* e2);

}  // namespace networks
