/*
 * Turns photos into integral images, runs a parent cascade and the model in training over windows
 * of many sizes, and keeps the accepted windows' unit sums as samples. Judging is two-part: the
 * parent gives a start score and the model's stages carry on from it. Evaluation reads features
 * scaled in place, so prepare has to run for a scale before windows of that scale are judged, and
 * each thread holds its own judges. Windows are either mined straight into a SampleSet, or held in
 * a pool that is filtered as the model grows and sampled afterwards.
 */
#include "tools/cascades/negative_mining.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "facekit/analysis/analysis_square.h"
#include "facekit/finder/cascade_eval.h"
#include "facekit/finder/integral_image.h"
#include "facekit/finder/machine_param_reader.h"
#include "facekit/finder/machine_param_writer.h"
#include "facekit/finder/pixdif_feature.h"
#include "tools/cascades/parallel_for.h"
#include "tools/cascades/training_plan.h"

namespace cascades {

OwnedCascade::~OwnedCascade() {
  // The copy owns its allocations, so they are released here, and just when copyFrom got as far as
  // a complete read.
  if (valid) velmora::deleteCascadeMachineParamInherit(&m);
}

// Copies by encoding src to bytes in memory and reading those back, so the copy goes through the
// same reader as a stored cascade. A zero size or a nonzero encoder result returns false before m
// is touched.
bool OwnedCascade::copyFrom(const velmora::machineParam& src) {
  const size_t size = velmora::machineParamFileSize(&src);
  if (size == 0) return false;
  std::vector<unsigned char> bytes(size);
  if (velmora::encodeMachineParam(&src, bytes.data(), size)) return false;
  valid = velmora::readMachineParamMemory(&m, bytes.data(), size, "trainer copy") ==
          velmora::kReadOk;
  return valid;
}

// The judge works on its own copies because prepare rescales features in place; the caller's
// parent and model stay as they were. A null parent or a model without stages leaves its flag
// unset, and that half of the judgement then passes everything.
WindowJudge::WindowJudge(const velmora::machineParam* parent, const CascadeModel& model) {
  if (parent) hasParent_ = parent_.copyFrom(*parent);
  if (!model.perStage.empty()) {
    velmora::machineParam m;
    // Zero means success here. The converted m is temporary: it is copied into model_ and then
    // freed, so the judge does not depend on it.
    if (toMachineParam(model, &m) == 0) {
      hasModel_ = model_.copyFrom(m);
      velmora::deleteCascadeMachineParamInherit(&m);
    }
  }
  // Taken off the parent's score in parentPasses, so that the model's stages start from the score
  // relative to parentThr.
  startOffset_ = model.parentThr;
}

// Must be called with the same s that is later given to the judging methods: they take s for the
// window's side and reciprocal but do not rescale the features. Mirroring applies to whichever of
// the two cascades is present.
void WindowJudge::prepare(float s, int mirror) {
  if (hasParent_) velmora::scaleMachineFeatures(&parent_.m, s, 1.0f, mirror, 0);
  if (hasModel_) velmora::scaleMachineFeatures(&model_.m, s, 1.0f, mirror, 0);
}

namespace {

// The side and its reciprocal both come from cal4s5n(s). Samples store the reciprocal by the same
// expression, so a change here has to be made there too, or training would see other feature
// values than the evaluation.
velmora::featureWindow windowAt(const int* integral, int stride, int x, int y, float s) {
  velmora::featureWindow w{};
  w.integral = integral;
  w.stride = stride;
  w.x = x;
  w.y = y;
  w.side = velmora::cal4s5n(s);
  w.reciprocal = velmora::pixdifReciprocal(w.side);
  return w;
}

}  // namespace

// A negative result from the stages means rejection, and start then stays 0. On a pass, start is
// the parent's score less startOffset_: a score of 3.5 with an offset of 1.25 hands 2.25 to the
// model.
bool WindowJudge::parentPasses(const int* integral, int stride, int x, int y, float s, float* start) {
  *start = 0.0f;
  if (!hasParent_) return true;
  const velmora::featureWindow w = windowAt(integral, stride, x, y, s);
  float p = 0.0f;
  if (velmora::evalRealStages(&parent_.m, &w, 0.0f, &p) < 0.0f) return false;
  *start = p - startOffset_;
  return true;
}

bool WindowJudge::accepts(const int* integral, int stride, int x, int y, float s, float* total,
                          float* startOut) {
  float start = 0.0f;
  if (!parentPasses(integral, stride, x, y, s, &start)) return false;
  // Written only once the parent has passed; after a parent rejection the caller's value is left
  // alone.
  if (startOut) *startOut = start;
  return acceptsFrom(integral, stride, x, y, s, start, total);
}

// The model's half alone, for callers that already hold the parent's start score. This lets one
// parent evaluation serve two readings, and lets the pool skip the parent when it filters.
bool WindowJudge::acceptsFrom(const int* integral, int stride, int x, int y, float s, float start,
                              float* total) {
  // Before the first stage exists, whatever the parent passed is accepted, with the parent's start
  // as its total.
  if (!hasModel_) {
    *total = start;
    return true;
  }
  const velmora::featureWindow w = windowAt(integral, stride, x, y, s);
  return velmora::evalRealStages(&model_.m, &w, start, total) >= 0.0f;
}

// Takes grey by value, so reversing the rows leaves the caller's pixels alone and the same array
// can be passed again for the other mirroring.
ScanImage scanImageOf(std::vector<int> grey, int width, int height, bool mirror) {
  if (mirror) {
    for (int r = 0; r < height; ++r) {
      std::reverse(grey.begin() + long(r) * width, grey.begin() + long(r + 1) * width);
    }
  }
  ScanImage img;
  img.width = width;
  img.height = height;
  img.integral.assign(grey.size(), 0);
  // Carries just the dimensions; the pixels go in as a separate argument, hence the null pointer.
  velmora::st_image shape{width, height, nullptr};
  velmora::makeIntegralImage_np(grey.data(), img.integral.data(), &shape);
  return img;
}

void addScanImages(const Photo& photo, const std::vector<int>& shortSides,
                   std::vector<ScanImage>* out) {
  Photo copy = photo;
  velmora::st_image src = copy.view();
  const int m = std::min(photo.width, photo.height);
  for (int side : shortSides) {
    // Enlargement stops at twice the photo's size: with a short side of 300, a side of 600 is
    // still made (ratio 0.5) and 601 is skipped.
    if (side > m * 2) continue;
    velmora::st_image small{};
    if (velmora::contractImage_if_ac(&src, &small, float(m) / float(side))) continue;
    std::vector<int> grey(size_t(small.width) * size_t(small.height));
    velmora::getBrightness(&small, grey.data());
    // Upright, upside down, each mirrored and each transposed: face-free
    // pictures stay face-free, and the miner gets eight times the windows.
    for (int turn = 0; turn < 4; ++turn) {
      // The two bits of turn are independent: 1 transposes, 2 flips the rows, 3 flips and then
      // transposes. Starting from a fresh copy of grey keeps one turn from building on the last.
      std::vector<int> g = grey;
      if (turn >= 2) {
        // Upside down: the rows in reverse order.
        for (int r = 0; r < small.height / 2; ++r) {
          // Stopping at half the height matters, since going on would swap the rows back. With an
          // odd height the middle row stays in place.
          std::swap_ranges(g.begin() + long(r) * small.width, g.begin() + long(r + 1) * small.width,
                           g.begin() + long(small.height - 1 - r) * small.width);
        }
      }
      // The transpose reads from this copy while it writes g; in place it would overwrite pixels
      // not yet moved.
      const std::vector<int> base = g;
      velmora::st_image shape = small;
      if (turn & 1) {
        shape.width = small.height;
        shape.height = small.width;
        for (int r = 0; r < small.height; ++r) {
          for (int c = 0; c < small.width; ++c) {
            // The row length becomes the old height. In a picture 4 wide and 3 high, the pixel at
            // row 1, column 2 moves from index 6 to 2 * 3 + 1 = 7.
            g[size_t(c) * size_t(small.height) + size_t(r)] = base[size_t(r) * size_t(small.width) + size_t(c)];
          }
        }
      }
      for (int mirror = 0; mirror < 2; ++mirror) out->push_back(scanImageOf(g, shape.width, shape.height, mirror));
    }
    velmora::releaseImagePixels(&small);
  }
}

// Makes scan images the way the analysis makes its squares, so mining sees the same resampling and
// shrinking as the finder. Each turn gives up to 1 + jittered squares, and each of those is added
// plain and mirrored.
void addAnalysisScanImages(const Photo& photo, int jittered, std::mt19937* rng, std::vector<ScanImage>* out) {
  const std::vector<unsigned char> rgb = topDownRgb(photo);
  std::vector<unsigned char> turned(rgb.size());
  std::vector<unsigned char> part;
  std::vector<uint32_t> square(size_t(velmora::kSquareSide) * velmora::kSquareSide);
  std::uniform_real_distribution<float> share(0.8f, 1.0f);
  std::uniform_real_distribution<float> place(0.0f, 1.0f);
  for (int t = 0; t < velmora::kTurnTries; ++t) {
    int w = 0;
    int h = 0;
    velmora::turnPhoto(rgb.data(), photo.width, photo.height, t, turned.data(), &w, &h);
    // Width and height are drawn separately between 0.8 and 1 of the turned photo, so a part can
    // differ from it in shape as well as in size.
    for (int k = 0; k <= jittered; ++k) {
      // The first square is the analysis's own; the others of a random part.
      const int pw = k == 0 ? w : std::max(1, int(float(w) * share(*rng)));
      const int ph = k == 0 ? h : std::max(1, int(float(h) * share(*rng)));
      // The offset is a share of the slack: with w 1000, pw 850 and a draw of 0.5, x0 is 75. For
      // the whole photo the slack is 0, so x0 and y0 are 0 although two numbers are still drawn
      // from rng.
      const int x0 = int(place(*rng) * float(w - pw));
      const int y0 = int(place(*rng) * float(h - ph));
      part.resize(size_t(pw) * size_t(ph) * 3);
      for (int r = 0; r < ph; ++r) {
        std::copy_n(turned.begin() + (long(y0 + r) * w + x0) * 3, long(pw) * 3, part.begin() + long(r) * pw * 3);
      }
      velmora::resampleAnalysisSquare(part.data(), pw, ph, square.data());
      // Borrows the square's buffer, so src is not released; small gets its own pixels from the
      // shrinking and is released below.
      velmora::st_image src{velmora::kSquareSide, velmora::kSquareSide, reinterpret_cast<int*>(square.data())};
      velmora::st_image small{};
      if (velmora::contractImage_if_ac(&src, &small, float(velmora::kSquareSide) / float(kSearchShortSide))) continue;
      std::vector<int> grey(size_t(small.width) * size_t(small.height));
      velmora::getBrightness(&small, grey.data());
      for (int mirror = 0; mirror < 2; ++mirror) out->push_back(scanImageOf(grey, small.width, small.height, mirror));
      velmora::releaseImagePixels(&small);
    }
  }
}

void addTurnedScanImage(const Pyramid& pyr, int side, float angle, const Jitter& jitter,
                        std::vector<ScanImage>* out) {
  const Photo& photo = pyr.levels[0];
  // The width of the upright box about a unit square turned by angle: 1 at no turn, about 1.414 at
  // 45 degrees.
  const float reach = std::fabs(std::cos(angle)) + std::fabs(std::sin(angle));
  WindowFrame f;
  f.centreX = 0.5f * float(photo.width - 1);
  f.centreY = 0.5f * float(photo.height - 1);
  // Photo pixels per patch pixel, chosen so that the turned square, with 3 pixels to spare, fits
  // in the photo's short side. For a short side of 600 and a side of 297 this is 2 at no turn and
  // about 1.41 at 45 degrees.
  f.scale = float(std::min(photo.width, photo.height)) / (float(side + 3) * reach);
  f.angle = angle;
  WindowPatch patch;
  renderWindow(pyr, f, side, jitter, &patch);
  ScanImage img;
  img.width = img.height = patch.stride;
  img.integral = std::move(patch.integral);
  out->push_back(std::move(img));
}

namespace {

// The judges of one thread: the parent and the model as they stand, and,
// for a model also read mirrored, the model alone prepared mirrored.
struct Readings {
  std::unique_ptr<WindowJudge> plain;
  // Holds no parent: the parent's verdict and start score come from the plain reading, and just
  // the model's features are mirrored.
  std::unique_ptr<WindowJudge> mirrored;
  Readings(const velmora::machineParam* parent, const CascadeModel& model, bool alsoMirrored)
      : plain(std::make_unique<WindowJudge>(parent, model)),
        mirrored(alsoMirrored ? std::make_unique<WindowJudge>(nullptr, model) : nullptr) {}
  void prepare(float s) {
    plain->prepare(s, 0);
    if (mirrored) mirrored->prepare(s, 1);
  }
  int count() const { return mirrored ? 2 : 1; }
  WindowJudge* reading(int r) const { return r == 0 ? plain.get() : mirrored.get(); }
  // Calls accepted(mirrored, start, total) for each reading that accepts the
  // window at (x, y), scale s; the parent judges it once for both.
  template <typename Accepted>
  void eachAccepting(const int* integral, int stride, int x, int y, float s, Accepted accepted) const {
    // One window can be reported twice, once per reading, with the same start but different
    // totals. A parent rejection ends both at once.
    float start = 0.0f;
    if (!plain->parentPasses(integral, stride, x, y, s, &start)) return;
    for (int r = 0; r < count(); ++r) {
      float total = 0.0f;
      if (reading(r)->acceptsFrom(integral, stride, x, y, s, start, &total)) accepted(r == 1, start, total);
    }
  }
};

// The accepted windows of one size over one integral image, at the search's
// step from the given phase, added to out while it holds fewer than wanted.
// Returns the number of windows looked at.
template <typename Allowed>
long scanOneSize(Readings* judges, const int* integral, int stride, int width, int height,
                 int size, int phase, Allowed allowed, const UnitGrid& grid, long wanted, SampleSet* out) {
  // A size of twice winW gives s = 2. The step grows with s, so larger windows are scanned more
  // coarsely in pixels.
  const float s = float(size) / float(grid.winW());
  const int step = std::max(1, velmora::cal4s5n(0.5f * s));
  judges->prepare(s);
  std::vector<int> sums(size_t(grid.units()));
  long n = 0;
  // Starting at 1 and stopping short of the far edge leaves a border around the window. The phase
  // is reduced to less than one step, so it shifts the lattice without dropping a whole row or
  // column of it.
  for (int y = 1 + phase % step; y + size + 1 < height; y += step) {
    for (int x = 1 + phase % step; x + size + 1 < width; x += step) {
      // Windows that are not allowed are left out of the count as well as the judging.
      if (!allowed(x, y, size)) continue;
      ++n;
      judges->eachAccepting(integral, stride, x, y, s, [&](bool mirrored, float, float total) {
        // A full out stops the keeping but not the scan, so the returned count still covers the
        // whole size.
        if (out->size() >= wanted) return;
        // The sums are read with the same mirroring as the reading that accepted the window, so
        // the sample shows what the model judged.
        grid.sums(integral, stride, x, y, s, sums.data(), mirrored);
        out->add(sums.data(), velmora::pixdifReciprocal(velmora::cal4s5n(s)), total);
      });
    }
  }
  return n;
}

}  // namespace

// Makes one job per image and size, shuffled by seed so that the first samples are not all from
// the first image. Accepted windows are appended to out without resetting it or setting its units,
// and the result is the number of windows looked at, not kept.
long mineScans(const std::vector<ScanImage>& images, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, uint32_t seed,
               SampleSet* out, bool alsoMirrored, int threads) {
  struct Job {
    int image;
    int size;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < int(images.size()); ++i) {
    for (int size : scanSizes(std::min(images[size_t(i)].width, images[size_t(i)].height), grid.winW())) {
      jobs.push_back({i, size});
    }
  }
  std::mt19937 rng(seed);
  std::shuffle(jobs.begin(), jobs.end(), rng);
  // Each job keeps at most an equal share of the wanted windows among
  // kTrainThreads jobs (whatever the threads here), so that an early stage,
  // which accepts much of one image, still takes its negatives from several.
  const long cap = (wanted + kTrainThreads - 1) / kTrainThreads;
  struct Scanned {
    SampleSet kept;
    long looked = 0;
  };
  // Indexed by thread and built on first use: judges are costly to copy and hold the features of
  // their last scale, so two threads cannot share one.
  std::vector<std::unique_ptr<Readings>> judges(size_t(std::max(1, threads)));
  long found = 0;
  long looked = 0;
  orderedParallelFor<Scanned>(
      long(jobs.size()), threads,
      [&](long j, int t) {
        if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<Readings>(parent, model, alsoMirrored);
        const ScanImage& img = images[size_t(jobs[size_t(j)].image)];
        // A start offset from 0 to 63 that depends on the job's index and the seed, not on the
        // thread. With seed 0, job 1 gets 49; at a step of 4 that leaves 1, so its scan starts at
        // x = 2.
        const int phase = int((uint32_t(j) * 2654435761u + seed) % 64u);
        Scanned job;
        job.kept.units = grid.units();
        job.looked = scanOneSize(judges[size_t(t)].get(), img.integral.data(), img.width, img.width, img.height,
                                 jobs[size_t(j)].size, phase, [](int, int, int) { return true; }, grid, cap,
                                 &job.kept);
        return job;
      },
      [&](long, const Scanned& job) {
        // Results are merged here rather than in the workers. The last job is cut to what is still
        // wanted, though its whole count goes into looked, and returning false ends the search.
        const long take = std::min(job.kept.size(), wanted - found);
        for (long i = 0; i < take; ++i) {
          out->add(job.kept.at(i), job.kept.reciprocal[size_t(i)], job.kept.total[size_t(i)]);
        }
        found += take;
        looked += job.looked;
        return found < wanted;
      });
  return looked;
}

// The size is carried as a float and truncated only when stored, so rounding does not build up.
// With winW 24 and a short side of 40 the sizes are 24, 28 and 34; the next, 41, no longer fits. A
// short side of winW + 2 or less gives none.
std::vector<int> scanSizes(int shortSide, int winW) {
  std::vector<int> sizes;
  for (float size = float(winW); int(size) + 2 < shortSide; size *= 1.2f) sizes.push_back(int(size));
  return sizes;
}

// Counts the positions of a phase 0 scan without judging them; a mirrored reading does not count
// twice.
long scanWindowCount(const std::vector<ScanImage>& images, const UnitGrid& grid) {
  long n = 0;
  for (const ScanImage& img : images) {
    for (int size : scanSizes(std::min(img.width, img.height), grid.winW())) {
      const int step = std::max(1, velmora::cal4s5n(0.5f * float(size) / float(grid.winW())));
      // Rounds up the room divided by the step. For width 40, size 24 and step 3 the room is 14,
      // giving 5 positions: x = 1, 4, 7, 10 and 13.
      const long nx = std::max(0, img.width - size - 2 + step - 1) / step;
      const long ny = std::max(0, img.height - size - 2 + step - 1) / step;
      n += nx * ny;
    }
  }
  return n;
}

// Keeps the position and start score of the windows accepted now, so later rounds can judge them
// again without a new scan. The images and the grid are held by pointer and have to outlive the
// pool.
WindowPool::WindowPool(const std::vector<ScanImage>& images, const velmora::machineParam* parent,
                       const CascadeModel& model, const UnitGrid& grid, long maxWindows, bool alsoMirrored)
    : images_(&images), grid_(&grid), alsoMirrored_(alsoMirrored) {
  for (int i = 0; i < int(images.size()); ++i) {
    for (int size : scanSizes(std::min(images[size_t(i)].width, images[size_t(i)].height), grid.winW())) {
      Group g;
      g.image = i;
      g.size = size;
      groups_.push_back(std::move(g));
    }
  }
  std::atomic<long> looked{0};
  std::atomic<long> kept{0};
  std::vector<std::unique_ptr<Readings>> judges(kTrainThreads);
  parallelFor(long(groups_.size()), [&](long j, int t) {
    // Once the limit is passed the remaining groups are skipped. The count is raised after a whole
    // group, so it can overshoot the limit before this is noticed.
    if (kept.load() > maxWindows) return;
    if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<Readings>(parent, model, alsoMirrored);
    Readings& judge = *judges[size_t(t)];
    // The groups are all created before the threads start, so this reference stays good, and each
    // job writes to its own group without a lock.
    Group& g = groups_[size_t(j)];
    const ScanImage& img = images[size_t(g.image)];
    const float s = float(g.size) / float(grid.winW());
    const int step = std::max(1, velmora::cal4s5n(0.5f * s));
    judge.prepare(s);
    long n = 0;
    for (int y = 1; y + g.size + 1 < img.height; y += step) {
      for (int x = 1; x + g.size + 1 < img.width; x += step) {
        ++n;
        judge.eachAccepting(img.integral.data(), img.width, x, y, s, [&](bool mirrored, float start, float total) {
          // Positions are stored in 16 bits, which holds coordinates up to 65535. The start score
          // is kept so that filter needs no parent.
          g.windows.push_back({uint16_t(x), uint16_t(y), start, total, mirrored});
        });
      }
    }
    g.windows.shrink_to_fit();
    kept += long(g.windows.size());
    looked += n;
  });
  scanned_ = looked.load();
  // Over the limit the pool is incomplete, so it is emptied and marked invalid instead of offering
  // a biased part of the windows.
  if (kept.load() > maxWindows) {
    groups_.clear();
    valid_ = false;
  }
  for (const Group& g : groups_) alive_ += long(g.windows.size());
}

// Judges the surviving windows again and drops those the model now rejects. Dropped windows do not
// come back, so the model should extend the earlier one. The stored start already has the first
// model's parentThr taken off, so a model with another parentThr would be judged from the wrong
// start.
void WindowPool::filter(const CascadeModel& model) {
  if (model.perStage.empty()) return;
  std::vector<std::unique_ptr<Readings>> judges(kTrainThreads);
  parallelFor(long(groups_.size()), [&](long j, int t) {
    Group& g = groups_[size_t(j)];
    if (g.windows.empty()) return;
    if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<Readings>(nullptr, model, alsoMirrored_);
    Readings& judge = *judges[size_t(t)];
    const ScanImage& img = (*images_)[size_t(g.image)];
    const float s = float(g.size) / float(grid_->winW());
    judge.prepare(s);
    size_t kept = 0;
    // Works on a copy of the window and packs survivors to the front; kept cannot overtake the
    // reading position, so nothing unread is overwritten.
    for (Window w : g.windows) {
      WindowJudge* reading = judge.reading(w.mirrored ? 1 : 0);
      if (!reading->acceptsFrom(img.integral.data(), img.width, w.x, w.y, s, w.start, &w.total)) continue;
      g.windows[kept++] = w;
    }
    g.windows.resize(kept);
    g.windows.shrink_to_fit();
  });
  alive_ = 0;
  for (const Group& g : groups_) alive_ += long(g.windows.size());
}

// Replaces the contents of out with up to wanted pool windows. When no more than that are alive,
// they are all taken in order and the seed has no effect.
void WindowPool::sample(long wanted, uint32_t seed, SampleSet* out) const {
  *out = SampleSet{};
  out->units = grid_->units();
  // Picks are global indices into the groups in order, drawn without repeats.
  std::vector<long> picks;
  if (alive_ <= wanted) {
    picks.resize(size_t(alive_));
    for (long i = 0; i < alive_; ++i) picks[size_t(i)] = i;
  } else {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long> any(0, alive_ - 1);
    // Repeats are removed and the gap is drawn again: for 5 wanted, draws of 3, 9, 3, 1, 7 leave
    // 1, 3, 7, 9 and one more is drawn. It can finish because more windows are alive than wanted.
    while (long(picks.size()) < wanted) {
      while (long(picks.size()) < wanted) picks.push_back(any(rng));
      std::sort(picks.begin(), picks.end());
      picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    }
  }
  std::vector<int> sums(size_t(grid_->units()));
  size_t group = 0;
  long first = 0;  // global index of the group's first window
  for (long p : picks) {
    // The picks are sorted, so one forward pass finds their groups, stepping over empty ones. With
    // groups of 4, 0 and 3 windows, pick 5 lands on the third group's window 1.
    while (p >= first + long(groups_[group].windows.size())) {
      first += long(groups_[group].windows.size());
      ++group;
    }
    const Group& g = groups_[group];
    const Window& w = g.windows[size_t(p - first)];
    const ScanImage& img = (*images_)[size_t(g.image)];
    const float s = float(g.size) / float(grid_->winW());
    grid_->sums(img.integral.data(), img.width, w.x, w.y, s, sums.data(), w.mirrored);
    out->add(sums.data(), velmora::pixdifReciprocal(velmora::cal4s5n(s)), w.total);
  }
}

// Tries slightly moved and resized versions of the surviving windows and appends those that both
// parent and model accept. The pool itself is unchanged, and the result is the number tried inside
// the image, not the number added.
long WindowPool::addNeighbours(const velmora::machineParam* parent, const CascadeModel& model, long wanted,
                               int tries, uint32_t seed, SampleSet* out, int threads) const {
  struct Live {
    const Group* group;
    Window window;
  };
  std::vector<Live> live;
  for (const Group& g : groups_) {
    for (const Window& w : g.windows) live.push_back({&g, w});
  }
  if (live.empty() || wanted <= 0 || tries <= 0) return 0;
  std::vector<SampleSet> found(live.size());
  std::atomic<long> looked{0};
  std::vector<std::unique_ptr<Readings>> judges(size_t(std::max(1, threads)));
  const float winW = float(grid_->winW());
  parallelForThreads(long(live.size()), threads, [&](long i, int t) {
    if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<Readings>(parent, model, alsoMirrored_);
    Readings& judge = *judges[size_t(t)];
    const Live& l = live[size_t(i)];
    const ScanImage& img = (*images_)[size_t(l.group->image)];
    // Seeded by the window's index, so its draws are the same whichever thread handles it.
    std::mt19937 rng(seed * 7919u + uint32_t(i) * 2654435761u);
    // Half a size step either way on a log scale: the factor runs from about 0.91 to 1.10, filling
    // the gaps between the 1.2-fold sizes of the scan.
    std::uniform_real_distribution<float> sizeStep(-0.5f * std::log(1.2f), 0.5f * std::log(1.2f));
    std::uniform_real_distribution<float> shift(-0.05f, 0.05f);
    SampleSet& mine = found[size_t(i)];
    mine.units = grid_->units();
    std::vector<int> sums(size_t(grid_->units()));
    for (int k = 0; k < tries; ++k) {
      const float size = float(l.group->size) * std::exp(sizeStep(rng));
      const float s = std::max(1.0f, size / winW);
      // Moves the corner by up to 5% of the new size, so a window of 100 pixels shifts by at most
      // 5 in each direction.
      const int x = int(std::lround(float(l.window.x) + shift(rng) * size));
      const int y = int(std::lround(float(l.window.y) + shift(rng) * size));
      // The window's squares reach at most one unit side past its scaled side.
      const int reach = int(std::ceil(s * winW)) + velmora::cal4s5n(s);
      if (x < 1 || y < 1 || x + reach + 1 >= img.width || y + reach + 1 >= img.height) continue;
      ++looked;
      const bool mirrored = l.window.mirrored;
      // The scale differs from try to try, so the features are rescaled here each time, and the
      // mirrored model only when the window needs it. The plain judge is needed in both cases
      // because it holds the parent.
      judge.plain->prepare(s, 0);
      if (mirrored) judge.mirrored->prepare(s, 1);
      float start = 0.0f;
      float total = 0.0f;
      if (!judge.plain->parentPasses(img.integral.data(), img.width, x, y, s, &start)) continue;
      if (!judge.reading(mirrored ? 1 : 0)->acceptsFrom(img.integral.data(), img.width, x, y, s, start, &total)) {
        continue;
      }
      grid_->sums(img.integral.data(), img.width, x, y, s, sums.data(), mirrored);
      mine.add(sums.data(), velmora::pixdifReciprocal(velmora::cal4s5n(s)), total);
    }
  });
  long added = 0;
  // Takes the first find of each window, then the second, and so on, so that a few fruitful
  // windows do not fill the quota. With 3, 0 and 1 finds and 3 wanted, it takes one from the
  // first, one from the third, then another from the first.
  for (long k = 0; k < tries && added < wanted; ++k) {
    for (const SampleSet& mine : found) {
      if (k >= mine.size() || added >= wanted) continue;
      out->add(mine.at(k), mine.reciprocal[size_t(k)], mine.total[size_t(k)]);
      ++added;
    }
  }
  return looked.load();
}

long mineAreas(const AreaGenerator& gen, const velmora::machineParam* parent,
               const CascadeModel& model, const UnitGrid& grid, long wanted, long budget,
               uint32_t seed, SampleSet* out, int threads) {
  // Areas are scanned in rounds, each keeping its own accepted windows: at
  // most an equal share of those still wanted, so that an early stage,
  // which accepts much of one area, still takes its negatives from as many
  // areas as the trainer has threads. The rounds grow from that many areas
  // to eight times as many, whatever the threads given here.
  std::vector<std::unique_ptr<Readings>> judges(size_t(std::max(1, threads)));
  long found = 0;
  long looked = 0;
  long round = kTrainThreads;
  // The start moves on by the old round before the round doubles, so with T for kTrainThreads the
  // rounds start at areas 0, T, 3T and 7T, and from there stay 8T long. The budget counts areas,
  // not windows.
  for (long first = 0; first < budget && found < wanted;
       first += round, round = std::min(2 * round, 8L * kTrainThreads)) {
    const long n = std::min(round, budget - first);
    const long cap = (wanted - found + n - 1) / n;
    std::vector<SampleSet> kept(static_cast<size_t>(n));
    std::vector<long> seen(static_cast<size_t>(n), 0);
    parallelForThreads(n, threads, [&](long k, int t) {
      if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<Readings>(parent, model, false);
      // The seed follows the area's overall index, so an area does not depend on the thread or on
      // its place in the round.
      std::mt19937 rng(seed * 7919u + uint32_t(first + k));
      AreaScan area;
      gen(&rng, &area);
      const WindowPatch& p = area.patch;
      SampleSet& mine = kept[size_t(k)];
      mine.units = grid.units();
      for (int size : area.sizes) {
        // The patch is square, so its stride serves as width and height too. The kept set is
        // shared by the area's sizes, which makes cap a limit for the area and favours the sizes
        // listed first.
        seen[size_t(k)] += scanOneSize(judges[size_t(t)].get(), p.integral.data(), p.stride, p.stride, p.stride,
                                       size, 0, area.allowed, grid, cap, &mine);
      }
    });
    // Merged in area order after the threads are done. Once enough are found, the round's
    // remaining areas are dropped and their windows are left out of looked.
    for (long k = 0; k < n && found < wanted; ++k) {
      const SampleSet& mine = kept[size_t(k)];
      const long take = std::min(mine.size(), wanted - found);
      for (long i = 0; i < take; ++i) out->add(mine.at(i), mine.reciprocal[size_t(i)], mine.total[size_t(i)]);
      found += take;
      looked += seen[size_t(k)];
    }
  }
  return looked;
}

}  // namespace cascades
