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
// ensures: *e1, *e2 are t1, t2 each moved by its sigma (j.sigma, or for a
// tail eye j.tailSigma) times standard normal draws of rng, drawn exactly
// as four normal draws whatever j says (so the option changes nothing else
// a run draws, and without it the frames are the ones always made); whether
// an eye is a tail eye is drawn from pick, only when j has a tail.
void jitterEyes(const EyeJitter& j, Point t1, Point t2, std::mt19937& rng, std::mt19937& pick, Point* e1,
                Point* e2);

}  // namespace networks
