// The split into training and validation (tools/cascades/split.txt): whole
// identities of the face photos and whole face-free photos are held out.
#pragma once

#include <string>
#include <vector>

namespace cascades {

struct Split {
  std::vector<std::string> faceIdentities;
  std::vector<std::string> drawings;  // identities left out of both sides
  int gridOneIn = 0;     // of the aligned grid faces "sk_lfw_subset_N": N % this == 0
  int noFaceOneIn = 0;   // of the face-free photos, by a hash of the stem
  bool heldFace(const std::string& stem) const;
  bool isDrawing(const std::string& stem) const;
  bool heldNoFace(const std::string& stem) const;
  // A training face kept back for tuning: a fifth of the training
  // identities, by a hash of the identity.
  bool tuneFace(const std::string& stem) const;
};

Split readSplit(const std::string& path);

}  // namespace cascades
