// Hard negatives for bootstrapping: windows that the cascade trained so far
// accepts, found with the finder's own stage evaluation.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "facekit/finder/machine_param.h"
#include "tools/cascades/real_boost.h"
#include "tools/cascades/window_sampler.h"

namespace cascades {

// A private copy of a cascade record (encoded with the finder's writer and
// read back with its reader), since scaling the features writes into it.
struct OwnedCascade {
  velmora::machineParam m{};
  bool valid = false;
  OwnedCascade() = default;
  OwnedCascade(const OwnedCascade&) = delete;
  OwnedCascade& operator=(const OwnedCascade&) = delete;
  ~OwnedCascade();
  bool copyFrom(const velmora::machineParam& src);
};

// The detector a window must pass: an optional fixed tree parent, then the
// model under training (none while it has no stage). total := the model's
// final total as the finder computes it.
class WindowJudge {
 public:
  WindowJudge(const velmora::machineParam* parent, const CascadeModel& model);
  // requires: the window of scale s at (x, y) (>= 1) with its squares lies
  //           inside the integral image.
  bool accepts(const int* integral, int stride, int x, int y, float s, float* total);
  void prepare(float s, int mirror);

 private:
  OwnedCascade parent_;
  OwnedCascade model_;
  bool hasParent_ = false;
  bool hasModel_ = false;
  float startOffset_ = 0.0f;
};

// A face-free picture ready for scanning: grey values' integral image.
struct ScanImage {
  int width = 0;
  int height = 0;
  std::vector<int> integral;
};

// The scan images of a face-free photo: shrunk so its short side is each of
// the given sizes (the finder's contractImage_if_ac), upright and upside
// down, each mirrored and each transposed.
void addScanImages(const Photo& photo, const std::vector<int>& shortSides,
                   std::vector<ScanImage>* out);

// Scans the images with window sizes from winW up by factors of 1.2, with
// the search's step, and adds up to wanted accepted windows to out.
// Returns the number of windows looked at.
long mineScans(const std::vector<ScanImage>& images, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, uint32_t seed,
               SampleSet* out);

// A rendered area to scan: the windows of the given sizes (pixels) at the
// search's step whose top-left corner passes allowed(x, y, size).
struct AreaScan {
  WindowPatch patch;
  std::vector<int> sizes;
  std::function<bool(int x, int y, int size)> allowed;
};
using AreaGenerator = std::function<void(std::mt19937* rng, AreaScan* area)>;

// Scans areas from the generator until wanted windows are accepted or
// budget areas were scanned; returns the number of windows looked at.
long mineAreas(const AreaGenerator& gen, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, long budget,
               uint32_t seed, SampleSet* out);

}  // namespace cascades
