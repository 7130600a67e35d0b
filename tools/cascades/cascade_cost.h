// What the face search costs per window with a set of cascades: the number
// of weak classifiers (features) the tree evaluates, as the finder's upright
// search runs it (the parent; when it passes, each of the three children).
#pragma once

#include <string>
#include <vector>

#include "facekit/finder/machine_param.h"

namespace cascades {

struct SearchCost {
  long windows = 0;
  long features = 0;
  long accepted = 0;  // windows that pass the parent and at least one child
  double perWindow() const { return windows ? double(features) / double(windows) : 0.0; }
};

// A window that passes the parent and a child: the child (1 upright, 2 the
// +20-degree child, 3 it mirrored), the child's final total above its last
// stage threshold, and the window (pixels of the searched copy).
struct TreePass {
  int child = 0;
  float margin = 0.0f;
  int x = 0, y = 0, size = 0;
};

// The tree of the face search read from a cascade directory: parent, the
// 0-degree child, the +20-degree child and the same file again mirrored.
class FaceTreeCost {
 public:
  // ensures: ok() when the three face files were read.
  explicit FaceTreeCost(const std::string& cascadeDir);
  ~FaceTreeCost();
  FaceTreeCost(const FaceTreeCost&) = delete;
  FaceTreeCost& operator=(const FaceTreeCost&) = delete;
  bool ok() const { return ok_; }

  // requires: grey holds width x height grey values (the finder's shrunken
  //           copy, short side 200).
  // ensures:  adds the windows of the search's sizes (0.8 .. 0.075 of the
  //           short side, cut below the root window; the search's step) that
  //           fit the image, and the features they cost, to cost; with
  //           passes, every child a window passes is added there.
  void addImage(const int* grey, int width, int height, SearchCost* cost,
                std::vector<TreePass>* passes = nullptr);

 private:
  velmora::machineParam m_[4] = {};
  bool ok_ = false;
};

}  // namespace cascades
