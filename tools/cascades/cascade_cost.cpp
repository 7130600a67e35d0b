/*
 * Replays a sliding-window search over a grey image and counts the weak classifiers it evaluates.
 * The constructor loads a parent and three child cascades; addImage builds one integral image,
 * rescales the cascades for each window size and walks the positions. Each window runs through the
 * parent and, only if that passes, through all three children. Results add to the caller's totals,
 * so one SearchCost can cover many images.
 */
#include "tools/cascades/cascade_cost.h"

#include <algorithm>
#include <vector>

#include "facekit/finder/cascade_eval.h"
#include "facekit/finder/integral_image.h"
#include "facekit/finder/machine_param_reader.h"
#include "facekit/finder/pixdif_feature.h"
#include "facekit/finder/st_image.h"

namespace cascades {

namespace {

// The stage logic of the finder's kind-1 evaluation, counting the weak
// classifiers it reads before a stage rejects the window or the last passes.
int countRealStages(const velmora::machineParam* m, const velmora::featureWindow* w, float start,
                    float* total, bool* passed) {
  // j runs on across stages, so it is both the index of the next weak classifier and the count
  // returned. A rejecting stage is counted in full.
  int j = 0;
  float t = start;
  *passed = true;
  for (int k = 0; k < m->nStages; ++k) {
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      t += velmora::realWeakOutput(m, j, velmora::weakFeatureValue(m, j, w));
    }
    if (t < m->stageThr[k]) {
      *passed = false;
      break;
    }
    // The total carries over between stages, less prevThr: 4.0 with a prevThr of 1.0 enters the
    // next stage as 3.0. The last stage skips this, so *total stays comparable with its threshold.
    if (k + 1 < m->nStages) t -= m->prevThr[k];
  }
  *total = t;
  return j;
}

}  // namespace

FaceTreeCost::FaceTreeCost(const std::string& dir) {
  // The last file is read twice because addImage scales the two copies differently, the second one
  // mirrored.
  const char* names[4] = {"pbface020machineparam", "pbface0machineparam", "pbface20machineparam",
                          "pbface20machineparam"};
  ok_ = true;
  for (int i = 0; i < 4; ++i) {
    const std::string path = dir + "/" + names[i];
    // The && stops at the first failure, so later files are not read and ok_ stays false.
    ok_ = ok_ && velmora::readMachineParamInherit(&m_[i], path.c_str(), nullptr) == velmora::kReadOk &&
          m_[i].kind == velmora::kCascadeReal;
  }
}

FaceTreeCost::~FaceTreeCost() {
  for (velmora::machineParam& m : m_) velmora::deleteCascadeMachineParamInherit(&m);
}

void FaceTreeCost::addImage(const int* grey, int width, int height, SearchCost* cost,
                            std::vector<TreePass>* passes) {
  if (!ok_) return;
  std::vector<int> integral(size_t(width) * size_t(height));
  velmora::st_image shape{width, height, nullptr};
  velmora::makeIntegralImage_np(grey, integral.data(), &shape);
  const int winW = m_[1].winW;
  const float m = float(std::min(width, height));
  const float factors[] = {0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f, 0.1f, 0.075f};
  for (float f : factors) {
    const int size = int(m * (float(winW) / 20.0f * f));
    // The factors fall, so every later size would be too small as well. With a short side of 200
    // and winW 20, 0.1 gives 20 and is searched, while 0.075 gives 15 and ends the loop.
    if (size < winW) break;
    const float s = float(size) / float(winW);
    const int side = velmora::cal4s5n(s);
    // The stride grows with the window; the lower bound of 1 keeps both loops moving.
    const int step = std::max(1, velmora::cal4s5n(0.5f * s));
    for (int i = 0; i < 4; ++i) velmora::scaleMachineFeatures(&m_[i], s, 1.0f, i == 3 ? 1 : 0, 0);
    velmora::featureWindow w{integral.data(), width, 0, 0, side, velmora::pixdifReciprocal(side), nullptr};
    for (w.y = 1; w.y + size + side + 1 < height; w.y += step) {
      for (w.x = 1; w.x + size + side + 1 < width; w.x += step) {
        float parentTotal = 0.0f;
        bool passed = false;
        long n = countRealStages(&m_[0], &w, 0.0f, &parentTotal, &passed);
        bool anyChild = false;
        for (int c = 1; passed && c < 4; ++c) {
          float childTotal = 0.0f;
          bool childPassed = false;
          // A child continues from the parent's score instead of zero: a parent total of 5.0 with
          // a parentThr of 1.5 starts it at 3.5.
          n += countRealStages(&m_[c], &w, parentTotal - m_[c].parentThr, &childTotal, &childPassed);
          anyChild = anyChild || childPassed;
          if (childPassed && passes) {
            passes->push_back({c, childTotal - m_[c].stageThr[m_[c].nStages - 1], w.x, w.y, size});
          }
        }
        // Adds at most 1 per window, whereas passes can receive up to three entries for the same
        // window.
        cost->accepted += anyChild;
        ++cost->windows;
        cost->features += n;
      }
    }
  }
}

}  // namespace cascades
