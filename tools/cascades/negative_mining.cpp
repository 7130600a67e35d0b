#include "tools/cascades/negative_mining.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "facekit/finder/cascade_eval.h"
#include "facekit/finder/integral_image.h"
#include "facekit/finder/machine_param_reader.h"
#include "facekit/finder/machine_param_writer.h"
#include "facekit/finder/pixdif_feature.h"
#include "tools/cascades/parallel_for.h"

namespace cascades {

OwnedCascade::~OwnedCascade() {
  if (valid) velmora::deleteCascadeMachineParamInherit(&m);
}

bool OwnedCascade::copyFrom(const velmora::machineParam& src) {
  const size_t size = velmora::machineParamFileSize(&src);
  if (size == 0) return false;
  std::vector<unsigned char> bytes(size);
  if (velmora::encodeMachineParam(&src, bytes.data(), size)) return false;
  valid = velmora::readMachineParamMemory(&m, bytes.data(), size, "trainer copy") ==
          velmora::kReadOk;
  return valid;
}

WindowJudge::WindowJudge(const velmora::machineParam* parent, const CascadeModel& model) {
  if (parent) hasParent_ = parent_.copyFrom(*parent);
  if (!model.perStage.empty()) {
    velmora::machineParam m;
    if (toMachineParam(model, &m) == 0) {
      hasModel_ = model_.copyFrom(m);
      velmora::deleteCascadeMachineParamInherit(&m);
    }
  }
  startOffset_ = model.parentThr;
}

void WindowJudge::prepare(float s, int mirror) {
  if (hasParent_) velmora::scaleMachineFeatures(&parent_.m, s, 1.0f, mirror, 0);
  if (hasModel_) velmora::scaleMachineFeatures(&model_.m, s, 1.0f, mirror, 0);
}

bool WindowJudge::accepts(const int* integral, int stride, int x, int y, float s, float* total) {
  velmora::featureWindow w{};
  w.integral = integral;
  w.stride = stride;
  w.x = x;
  w.y = y;
  w.side = velmora::cal4s5n(s);
  w.reciprocal = velmora::pixdifReciprocal(w.side);
  float start = 0.0f;
  if (hasParent_) {
    float p = 0.0f;
    if (velmora::evalRealStages(&parent_.m, &w, 0.0f, &p) < 0.0f) return false;
    start = p - startOffset_;
  }
  if (!hasModel_) {
    *total = start;
    return true;
  }
  return velmora::evalRealStages(&model_.m, &w, start, total) >= 0.0f;
}

void addScanImages(const Photo& photo, const std::vector<int>& shortSides,
                   std::vector<ScanImage>* out) {
  Photo copy = photo;
  velmora::st_image src = copy.view();
  const int m = std::min(photo.width, photo.height);
  for (int side : shortSides) {
    if (side > m * 2) continue;
    velmora::st_image small{};
    if (velmora::contractImage_if_ac(&src, &small, float(m) / float(side))) continue;
    std::vector<int> grey(size_t(small.width) * size_t(small.height));
    velmora::getBrightness(&small, grey.data());
    // Upright, upside down, each mirrored and each transposed: face-free
    // pictures stay face-free, and the miner gets eight times the windows.
    for (int turn = 0; turn < 4; ++turn) {
      std::vector<int> g = grey;
      if (turn >= 2) {
        // Upside down: the rows in reverse order.
        for (int r = 0; r < small.height / 2; ++r) {
          std::swap_ranges(g.begin() + long(r) * small.width, g.begin() + long(r + 1) * small.width,
                           g.begin() + long(small.height - 1 - r) * small.width);
        }
      }
      const std::vector<int> base = g;
      velmora::st_image shape = small;
      if (turn & 1) {
        shape.width = small.height;
        shape.height = small.width;
        for (int r = 0; r < small.height; ++r) {
          for (int c = 0; c < small.width; ++c) {
            g[size_t(c) * size_t(small.height) + size_t(r)] = base[size_t(r) * size_t(small.width) + size_t(c)];
          }
        }
      }
      for (int mirror = 0; mirror < 2; ++mirror) {
        if (mirror) {
          for (int r = 0; r < shape.height; ++r) {
            std::reverse(g.begin() + long(r) * shape.width, g.begin() + long(r + 1) * shape.width);
          }
        }
        ScanImage img;
        img.width = shape.width;
        img.height = shape.height;
        img.integral.assign(g.size(), 0);
        velmora::makeIntegralImage_np(g.data(), img.integral.data(), &shape);
        out->push_back(std::move(img));
      }
    }
    velmora::releaseImagePixels(&small);
  }
}

namespace {

// The accepted windows of one size over one integral image, at the search's
// step from the given phase, added to out until found reaches wanted.
// Returns the number of windows looked at.
template <typename Allowed>
long scanOneSize(WindowJudge* judge, const int* integral, int stride, int width, int height,
                 int size, int phase, Allowed allowed, const UnitGrid& grid, long wanted,
                 std::atomic<long>* found, std::mutex* lock, SampleSet* out) {
  const float s = float(size) / float(grid.winW());
  const int step = std::max(1, velmora::cal4s5n(0.5f * s));
  judge->prepare(s, 0);
  std::vector<int> sums(size_t(grid.units()));
  long n = 0;
  for (int y = 1 + phase % step; y + size + 1 < height; y += step) {
    for (int x = 1 + phase % step; x + size + 1 < width; x += step) {
      if (!allowed(x, y, size)) continue;
      ++n;
      float total = 0.0f;
      if (!judge->accepts(integral, stride, x, y, s, &total)) continue;
      grid.sums(integral, stride, x, y, s, sums.data());
      std::lock_guard<std::mutex> hold(*lock);
      if (found->load() < wanted) {
        out->add(sums.data(), velmora::pixdifReciprocal(velmora::cal4s5n(s)), total);
        ++*found;
      }
    }
  }
  return n;
}

}  // namespace

long mineScans(const std::vector<ScanImage>& images, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, uint32_t seed,
               SampleSet* out) {
  struct Job {
    int image;
    int size;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < int(images.size()); ++i) {
    const int m = std::min(images[size_t(i)].width, images[size_t(i)].height);
    for (float size = float(grid.winW()); int(size) + 2 < m; size *= 1.2f) {
      jobs.push_back({i, int(size)});
    }
  }
  std::mt19937 rng(seed);
  std::shuffle(jobs.begin(), jobs.end(), rng);
  std::atomic<long> found{0};
  std::atomic<long> looked{0};
  std::mutex lock;
  std::vector<std::unique_ptr<WindowJudge>> judges(kTrainThreads);
  parallelFor(long(jobs.size()), [&](long j, int t) {
    if (found.load() >= wanted) return;
    if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<WindowJudge>(parent, model);
    WindowJudge& judge = *judges[size_t(t)];
    const ScanImage& img = images[size_t(jobs[size_t(j)].image)];
    const int phase = int((uint32_t(j) * 2654435761u + seed) % 64u);
    const long n = scanOneSize(&judge, img.integral.data(), img.width, img.width, img.height,
                               jobs[size_t(j)].size, phase, [](int, int, int) { return true; },
                               grid, wanted, &found, &lock, out);
    looked += n;
  });
  return looked.load();
}

long mineAreas(const AreaGenerator& gen, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, long budget,
               uint32_t seed, SampleSet* out) {
  std::atomic<long> found{0};
  std::atomic<long> looked{0};
  std::mutex lock;
  std::vector<std::unique_ptr<WindowJudge>> judges(kTrainThreads);
  parallelFor(budget, [&](long a, int t) {
    if (found.load() >= wanted) return;
    if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<WindowJudge>(parent, model);
    WindowJudge& judge = *judges[size_t(t)];
    std::mt19937 rng(seed * 7919u + uint32_t(a));
    AreaScan area;
    gen(&rng, &area);
    const WindowPatch& p = area.patch;
    long n = 0;
    for (int size : area.sizes) {
      n += scanOneSize(&judge, p.integral.data(), p.stride, p.stride, p.stride, size, 0,
                       area.allowed, grid, wanted, &found, &lock, out);
    }
    looked += n;
  });
  return looked.load();
}

}  // namespace cascades
