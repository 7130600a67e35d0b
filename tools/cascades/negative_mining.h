// Hard negatives for bootstrapping: windows that the cascade trained so far
// accepts, found with the finder's own stage evaluation.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "facekit/finder/machine_param.h"
#include "tools/cascades/parallel_for.h"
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
  // start (when given) := the total the model started from (the parent's part).
  bool accepts(const int* integral, int stride, int x, int y, float s, float* total,
               float* start = nullptr);
  // The parent alone: false when it rejects the window; else start := the
  // total the model starts from (0 without a parent).
  bool parentPasses(const int* integral, int stride, int x, int y, float s, float* start);
  // As accepts, with the parent's part already known: the model alone, from
  // the given start total.
  bool acceptsFrom(const int* integral, int stride, int x, int y, float s, float start,
                   float* total);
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

// requires: grey holds width x height grey values.
// ensures:  the scan image of them, columns reversed first when mirror.
ScanImage scanImageOf(std::vector<int> grey, int width, int height, bool mirror);

// The scan images of a face-free photo: shrunk so its short side is each of
// the given sizes (the finder's contractImage_if_ac), upright and upside
// down, each mirrored and each transposed.
void addScanImages(const Photo& photo, const std::vector<int>& shortSides,
                   std::vector<ScanImage>* out);

// A scan image of a face-free photo turned by angle (radians) about its
// centre: the largest square of the photo at that angle, resampled to side
// pixels (from the photo's halvings) with the jitter's light and mirror.
void addTurnedScanImage(const Pyramid& pyr, int side, float angle, const Jitter& jitter,
                        std::vector<ScanImage>* out);

// The scan images of a face-free photo as the product's search sees them:
// each of the analysis's four turns made into its square
// (resampleAnalysisSquare) and shrunk as the finder shrinks it, each also
// mirrored; and per turn `jittered` more, the turned photo first cut to a
// random part (0.8 to 1 of each side), so the square is resampled at other
// scales and phases. Windows that pass the children only at the exact
// pixels of one resampling are not the ones a new photo shows.
void addAnalysisScanImages(const Photo& photo, int jittered, std::mt19937* rng, std::vector<ScanImage>* out);

// The 20-degree face child serves the tree twice: as it stands, and read
// mirrored (the finder's -20 degree child) after the same parent on the
// same window. With alsoMirrored the miners below judge each window both
// ways, and a window the mirrored reading accepts joins with the sums that
// reading sees (UnitGrid::sums mirrored).

// Scans the images with window sizes from winW up by factors of 1.2, with
// the search's step, and adds up to wanted accepted windows to out.
// Returns the number of windows looked at in the scans that gave them.
// The scans (an image at a size) run in an order drawn from seed, each
// keeping at most wanted / kTrainThreads windows, and their windows join
// out in that order up to wanted: out and the count do not depend on the
// threads (at most threads of them).
long mineScans(const std::vector<ScanImage>& images, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, uint32_t seed,
               SampleSet* out, bool alsoMirrored = false, int threads = trainThreads());

// The window sizes (pixels) scanned in an image of the given short side:
// from winW up by factors of 1.2 while the window fits with its border.
std::vector<int> scanSizes(int shortSide, int winW);

// The number of windows mineScans and WindowPool look at in the images.
long scanWindowCount(const std::vector<ScanImage>& images, const UnitGrid& grid);

// Every window of the scan images (sizes from winW up by factors of 1.2, the
// search's step) that a tree parent and a child so far accept, kept with the
// parent's total. The child filters the pool after every further stage, so
// each stage's negatives are drawn from all the windows the cascade still
// accepts, without rescanning the billions the first stages reject.
class WindowPool {
 public:
  // requires: images outlive the pool; parent of kind 1 or null.
  // ensures:  valid() unless more than maxWindows windows were accepted, in
  //           which case the pool holds nothing (memory stays bounded).
  WindowPool(const std::vector<ScanImage>& images, const velmora::machineParam* parent,
             const CascadeModel& model, const UnitGrid& grid, long maxWindows, bool alsoMirrored = false);
  bool valid() const { return valid_; }
  long size() const { return alive_; }
  long scanned() const { return scanned_; }
  // ensures: keeps the windows that model accepts from their parent totals;
  //          their totals become the model's. A model without stages keeps all.
  void filter(const CascadeModel& model);
  // ensures: out := up to wanted windows drawn at random without repeats
  //          (all of them when there are fewer), with the model's totals.
  void sample(long wanted, uint32_t seed, SampleSet* out) const;
  // Windows near the pool's live ones, for the late stages that would
  // otherwise see only the few hundred windows left: each live window's
  // size changed by up to half the scan's size step (1.2) and its place by
  // up to a twentieth of its side, as another photo size or resampling
  // would show it.
  // requires: parent and model as the pool was built and filtered with.
  // ensures:  out gains up to wanted of them that the parent and the model
  //           accept, with the model's totals: up to tries per live window,
  //           taken in turns (the first accepted of every window, then the
  //           second, ...), the same on any number of threads. Returns the
  //           number of windows looked at.
  long addNeighbours(const velmora::machineParam* parent, const CascadeModel& model, long wanted, int tries,
                     uint32_t seed, SampleSet* out, int threads = trainThreads()) const;

 private:
  struct Window {
    uint16_t x, y;
    float start;  // the total the child starts from (the parent's part)
    float total;  // the total of the last filter
    bool mirrored;  // the child reads it mirrored
  };
  struct Group {
    int image = 0;
    int size = 0;
    std::vector<Window> windows;
  };
  const std::vector<ScanImage>* images_;
  const UnitGrid* grid_;
  bool alsoMirrored_ = false;
  std::vector<Group> groups_;
  long alive_ = 0;
  long scanned_ = 0;
  bool valid_ = true;
};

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
// Area i is drawn from its own seed and its windows join out in area order,
// so out does not depend on the threads (at most threads of them).
long mineAreas(const AreaGenerator& gen, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, long budget,
               uint32_t seed, SampleSet* out, int threads = trainThreads());

}  // namespace cascades
