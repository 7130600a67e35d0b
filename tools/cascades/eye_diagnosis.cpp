// Eye-centre diagnosis of a cascade set: every face of one side of the
// split searched in the square cut around it (as the validation's per-face
// view), the error of each eye split into its offset along and across the
// labelled eye line, and the found share over the rolls and scales of the
// robustness sweep.
//
// Usage: cascade_eyes <work-dir> <cascade-dir> held|tune [crop-dir]
// (held: the held-out identities; tune: the training identities kept back
// by "cascade_train ... eyes tune"; crop-dir: the worst five faces' squares
// about the eyes as PPM, labelled eyes drawn green, their mirror-consistent
// labels blue, found ones red)
// Errors are given against the labeller's own eyes and, where
// points_symmetric.tsv holds them, against the mirror-consistent labels.
// Offsets are in eye distances: "along" points from the left eye to the
// right one (side 0), "up" is up the face.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "facekit/finder/test_recognition.h"
#include "tools/cascades/consistent_labels.h"
#include "tools/cascades/face_square.h"
#include "tools/cascades/held_out_search.h"
#include "tools/cascades/photo_variants.h"
#include "tools/cascades/training_photos.h"
#include "tools/cascades/training_split.h"
#include "tools/cascades/window_sampler.h"

using namespace cascades;

namespace {

struct FaceResult {
  std::string stem;
  bool found = false;
  float error[2] = {};  // per side, eye distances
  bool consistent = false;
  float consistentError[2] = {};  // against the mirror-consistent label
  float consistentLabel[4] = {};
  float along[2] = {}, up[2] = {};
  std::vector<int> square;
  float labelled[4] = {}, eyes[4] = {};
};

// Offset of a found eye from the labelled one in the labelled face's frame.
void faceFrameOffset(const float* found, const float* label, float* along, float* up) {
  const float ax = label[0] - label[2];
  const float ay = label[1] - label[3];
  const float ed = std::hypot(ax, ay);
  for (int e = 0; e < 2; ++e) {
    const float dx = found[2 * e] - label[2 * e];
    const float dy = found[2 * e + 1] - label[2 * e + 1];
    along[e] = (dx * ax + dy * ay) / (ed * ed);
    up[e] = (-dx * ay + dy * ax) / (ed * ed);
  }
}

// Largest and mean figure in percent; 0 when there are none.
double largest(const std::vector<double>& v) { return v.empty() ? 0.0 : 100.0 * *std::max_element(v.begin(), v.end()); }
double mean(const std::vector<double>& v) {
  return v.empty() ? 0.0 : 100.0 * std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

void meanAndSpread(const std::vector<double>& v, double* mean, double* sd) {
  *mean = 0.0;
  *sd = 0.0;
  if (v.empty()) return;
  for (double x : v) *mean += x;
  *mean /= double(v.size());
  for (double x : v) *sd += (x - *mean) * (x - *mean);
  *sd = std::sqrt(*sd / double(v.size()));
}

void mark(std::vector<int>* square, float x, float y, int rgb) {
  for (int d = -3; d <= 3; ++d) {
    const int pts[2][2] = {{int(x) + d, int(y)}, {int(x), int(y) + d}};
    for (const auto& p : pts) {
      if (p[0] >= 0 && p[1] >= 0 && p[0] < kCutSide && p[1] < kCutSide) {
        (*square)[size_t(p[1]) * kCutSide + size_t(p[0])] = rgb;
      }
    }
  }
}

// The square about the eyes (two eye distances on every side), rows from
// the top, with the labelled and found eyes marked.
bool writeEyeCrop(FaceResult r, const std::string& path) {
  const int green[3] = {0, 255, 0};
  const int red[3] = {255, 0, 0};
  const int blue[3] = {0, 64, 255};
  for (int e = 0; e < 2; ++e) {
    mark(&r.square, r.labelled[2 * e], r.labelled[2 * e + 1], velmora::setrgb(green));
    if (r.consistent) mark(&r.square, r.consistentLabel[2 * e], r.consistentLabel[2 * e + 1], velmora::setrgb(blue));
    if (r.found) mark(&r.square, r.eyes[2 * e], r.eyes[2 * e + 1], velmora::setrgb(red));
  }
  const float ed = std::hypot(r.labelled[0] - r.labelled[2], r.labelled[1] - r.labelled[3]);
  const float cx = 0.5f * (r.labelled[0] + r.labelled[2]);
  const float cy = 0.5f * (r.labelled[1] + r.labelled[3]);
  const int x0 = std::max(0, int(cx - 1.5f * ed)), x1 = std::min(kCutSide, int(cx + 1.5f * ed));
  const int y0 = std::max(0, int(cy - 1.2f * ed)), y1 = std::min(kCutSide, int(cy + 1.0f * ed));
  if (x1 <= x0 || y1 <= y0) return false;
  return writePpmRegion(path, r.square.data(), kCutSide, x0, y0, x1, y1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::string(argv[3]) != "held" && std::string(argv[3]) != "tune")) {
    std::fprintf(stderr, "usage: cascade_eyes <work-dir> <cascade-dir> held|tune [crop-dir]\n");
    return 2;
  }
  const std::string work = argv[1];
  const bool tune = std::string(argv[3]) == "tune";
  velmora::testRecognition finder;
  if (finder.init(0, 0, argv[2]) != 0) return 1;
  const Split split = readSplit(std::string(QD_CASCADES_DIR) + "/split.txt");
  std::vector<Variant> sweep;
  for (const Variant& v : robustnessSweep()) {
    const std::string g = v.group;
    if ((g == "roll" && std::fabs(v.roll) <= 15.0f) || (g == "scale" && v.scale >= 0.65f)) sweep.push_back(v);
  }
  std::vector<int> sweepFound(sweep.size(), 0);

  Timing timing;
  std::vector<FaceResult> results;
  std::vector<int> square;
  std::vector<LabelledPhoto> photos = readFacePhotos(work, split, tune ? Side::kTuning : Side::kHeldOut, tune);
  addConsistentLabels(work + "/points_symmetric.tsv", &photos);
  for (const LabelledPhoto& p : photos) {
    for (size_t i = 0; i < p.faces.size(); ++i) {
      const FaceLabel& l = p.faces[i];
      const Photo photo = withOthersCovered(p, &l);
      FaceResult r;
      r.stem = p.photo.stem;
      const Cut cut = faceCut(p.photo, l, 1.0f, 0.0f);
      cutSquare(photo, cut, &r.square);
      toSquare(cut, l.rightX, l.rightY, &r.labelled[0], &r.labelled[1]);
      toSquare(cut, l.leftX, l.leftY, &r.labelled[2], &r.labelled[3]);
      const float ed = std::hypot(r.labelled[0] - r.labelled[2], r.labelled[1] - r.labelled[3]);
      square = r.square;
      if (findEyes(&finder, square.data(), r.eyes, &timing)) {
        eyeError(r.eyes, r.labelled[0], r.labelled[1], r.labelled[2], r.labelled[3], ed, &r.error[0], &r.error[1]);
        r.found = std::max(r.error[0], r.error[1]) <= 0.25f;
        faceFrameOffset(r.eyes, r.labelled, r.along, r.up);
        if (!p.consistent.empty()) {
          const FaceLabel& c = p.consistent[i];
          r.consistent = true;
          squareEyeErrors(cut, r.eyes, c, &r.consistentError[0], &r.consistentError[1]);
          toSquare(cut, c.rightX, c.rightY, &r.consistentLabel[0], &r.consistentLabel[1]);
          toSquare(cut, c.leftX, c.leftY, &r.consistentLabel[2], &r.consistentLabel[3]);
        }
      }
      for (size_t v = 0; v < sweep.size(); ++v) {
        const Cut vc = faceCut(p.photo, l, sweep[v].scale, sweep[v].roll);
        cutSquare(photo, vc, &square);
        float e1 = 0.0f;
        float e2 = 0.0f;
        if (searchFaceSquare(&finder, square.data(), vc, l, &timing, &e1, &e2) && std::max(e1, e2) <= 0.25f) {
          ++sweepFound[v];
        }
      }
      results.push_back(std::move(r));
    }
  }

  std::printf("%-44s %6s %6s %7s %7s %7s %7s %6s %6s\n", "face", "err0%", "err1%", "along0", "up0", "along1", "up1",
              "sym0%", "sym1%");
  std::vector<double> meanErr, worstErr, along[2], up[2], symMean, symWorst;
  int found = 0;
  for (const FaceResult& r : results) {
    if (!r.found) {
      std::printf("%-44s   not found\n", r.stem.c_str());
      continue;
    }
    ++found;
    std::printf("%-44s %6.1f %6.1f %7.3f %7.3f %7.3f %7.3f", r.stem.c_str(), 100.0 * r.error[0],
                100.0 * r.error[1], double(r.along[0]), double(r.up[0]), double(r.along[1]), double(r.up[1]));
    if (r.consistent) {
      std::printf(" %6.1f %6.1f", 100.0 * r.consistentError[0], 100.0 * r.consistentError[1]);
      symMean.push_back(0.5 * double(r.consistentError[0] + r.consistentError[1]));
      symWorst.push_back(double(std::max(r.consistentError[0], r.consistentError[1])));
    }
    std::printf("\n");
    meanErr.push_back(0.5 * double(r.error[0] + r.error[1]));
    worstErr.push_back(double(std::max(r.error[0], r.error[1])));
    for (int e = 0; e < 2; ++e) {
      along[e].push_back(double(r.along[e]));
      up[e].push_back(double(r.up[e]));
    }
  }
  std::printf("\nfound with both eyes %d of %zu; error median %.2f %%, worst eye %.2f %%, mean of worst eyes %.2f %%\n",
              found, results.size(), 100.0 * median(meanErr), largest(worstErr), mean(worstErr));
  std::printf("against mirror-consistent labels (%zu faces): error median %.2f %%, worst eye %.2f %%, mean of worst "
              "eyes %.2f %%\n", symWorst.size(), 100.0 * median(symMean), largest(symWorst), mean(symWorst));
  for (int e = 0; e < 2; ++e) {
    double ma, sa, mu, su;
    meanAndSpread(along[e], &ma, &sa);
    meanAndSpread(up[e], &mu, &su);
    std::printf("side %d: offset along %+.3f (spread %.3f), up %+.3f (spread %.3f) eye distances\n", e, ma, sa, mu, su);
  }
  std::printf("found share:");
  for (size_t v = 0; v < sweep.size(); ++v) {
    char label[64];
    variantLabel(sweep[v], label, sizeof label);
    std::printf(" %s %d", label, sweepFound[v]);
  }
  std::printf(" (of %zu)\n", results.size());

  if (argc > 4) {
    std::vector<const FaceResult*> order;
    for (const FaceResult& r : results) order.push_back(&r);
    auto worst = [](const FaceResult* r) { return r->found ? std::max(r->error[0], r->error[1]) : 1.0f; };
    std::sort(order.begin(), order.end(), [&](const FaceResult* a, const FaceResult* b) { return worst(a) > worst(b); });
    for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i) {
      if (!writeEyeCrop(*order[i], std::string(argv[4]) + "/" + std::to_string(i + 1) + "_" + order[i]->stem + ".ppm")) {
        std::fprintf(stderr, "cannot write the crop of %s\n", order[i]->stem.c_str());
      }
    }
  }
  return 0;
}
