// The trainer's eye step: the eye cascade "pbeyemachineparam", trained on
// windows of the upright face crop the finder searches eyes in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/cascades/window_sampler.h"

namespace cascades {

struct EyeTraining {
  int perFace = 40;        // positive windows per face (both eyes, alternating)
  long negatives = 10000;  // negatives per stage
  bool quick = false;      // a short stage list for trying changes
  uint32_t seed = 0;       // another seed trains another cascade of the same recipe
};

// requires: faces of the training identities; noFaces the face-free
//           training photos (at least one).
// ensures:  writes the eye cascade to path; false when it cannot be
//           written. The same inputs and seed give the same cascade (own
//           seeds); seed 0 is the committed recipe's.
bool trainEyeCascade(const std::vector<FaceRef>& faces, const std::vector<std::unique_ptr<Pyramid>>& noFaces,
                     const EyeTraining& plan, const std::string& path);

}  // namespace cascades
