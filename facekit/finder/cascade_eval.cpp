// Stage logic of the two cascade kinds on one window.
#include "facekit/finder/cascade_eval.h"

#include "facekit/contract.h"
#include "facekit/finder/pixdif_feature.h"

namespace velmora {

namespace {

inline float featureValue(const machineParam* m, int j, const featureWindow* w) {
  const int* c = m->scaledCoord + j * m->nCoord;
  int a;
  int b;
  if (w->boxSums) {
    const int* base = w->boxSums + w->y * w->stride + w->x;
    a = base[c[1] * w->stride + c[0]];
    b = base[c[3] * w->stride + c[2]];
  } else {
    a = boxSumAt(w->integral, w->stride, w->x + c[0], w->y + c[1], w->side);
    b = boxSumAt(w->integral, w->stride, w->x + c[2], w->y + c[3], w->side);
  }
  return pixdifValue(a, b, w->reciprocal);
}

}  // namespace

float weakFeatureValue(const machineParam* m, int j, const featureWindow* w) {
  return featureValue(m, j, w);
}

float evalDiscreteStages(const machineParam* m, const featureWindow* w, int prevVotes,
                         int hasParent, float parentSum, float* finalSum) {
  VL_REQUIRE(m && w && finalSum && m->kind == kCascadeDiscrete && w->x >= 1 && w->y >= 1,
             "kind %d window %d,%d", m ? m->kind : -1, w ? w->x : -1, w ? w->y : -1);
  int j = 0;
  float prevSum = 0.0f;
  float sum = 0.0f;
  float margin = 0.0f;
  for (int k = 0; k < m->nStages; ++k) {
    sum = 0.0f;
    if (k == 0 && hasParent) {
      sum += parentSum - m->parentThr >= 0.0f ? m->parentWeight : -m->parentWeight;
    }
    if (k > 0 && prevVotes) {
      sum += prevSum >= m->prevThr[k - 1] ? m->prevWeight[k - 1] : -m->prevWeight[k - 1];
    }
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      sum += discreteWeakVote(m, j, featureValue(m, j, w));
    }
    margin = sum - m->stageThr[k];
    if (sum < m->stageThr[k]) break;
    prevSum = sum;
  }
  *finalSum = sum;
  return margin;
}

float evalRealStages(const machineParam* m, const featureWindow* w, float startTotal,
                     float* finalTotal) {
  VL_REQUIRE(m && w && finalTotal && m->kind == kCascadeReal && w->x >= 1 && w->y >= 1,
             "kind %d window %d,%d", m ? m->kind : -1, w ? w->x : -1, w ? w->y : -1);
  int j = 0;
  float total = startTotal;
  float margin = 0.0f;
  for (int k = 0; k < m->nStages; ++k) {
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      total += realWeakOutput(m, j, featureValue(m, j, w));
    }
    margin = total - m->stageThr[k];
    if (total < m->stageThr[k]) break;
    if (k + 1 < m->nStages) total -= m->prevThr[k];
  }
  *finalTotal = total;
  return margin;
}

void makeBoxSumOffsets(const machineParam* m, int stride, int* offsets) {
  VL_REQUIRE(m && offsets && m->nCoord == kCoordPerWeak, "record not read");
  for (int j = 0; j < m->nWeak; ++j) {
    const int* c = m->scaledCoord + j * m->nCoord;
    offsets[2 * j] = c[1] * stride + c[0];
    offsets[2 * j + 1] = c[3] * stride + c[2];
  }
}

float evalRealStagesAt(const boxSumCascade* c, const int* window, float reciprocal, float startTotal,
                       float* finalTotal) {
  const machineParam* m = c->m;
  VL_REQUIRE(m && c->offsets && window && finalTotal && m->kind == kCascadeReal, "kind %d",
             m ? m->kind : -1);
  const int* offsets = c->offsets;
  const float* table = m->table;
  const int nbins = m->nbins;
  const int range = m->range;
  const int shift = realBinShift(m->shift);
  int j = 0;
  float total = startTotal;
  float margin = 0.0f;
  for (int k = 0; k < m->nStages; ++k) {
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      const int value = pixdifInt(window[offsets[2 * j]], window[offsets[2 * j + 1]], reciprocal);
      total += table[j * nbins + realBin(value, range, shift)];
    }
    margin = total - m->stageThr[k];
    if (total < m->stageThr[k]) break;
    if (k + 1 < m->nStages) total -= m->prevThr[k];
  }
  *finalTotal = total;
  return margin;
}

void fillBoxSums(const int* integral, int width, int height, int side, int* out) {
  VL_REQUIRE(integral && out && width >= 1 && height >= 1 && side >= 1, "%dx%d side %d", width,
             height, side);
  for (int i = 0; i < width * height; ++i) out[i] = 0;
  const int all[4] = {1, 1, width - 1, height - 1};
  fillBoxSumsIn(integral, width, height, side, all, out);
}

void fillBoxSumsIn(const int* integral, int width, int height, int side, const int area[4], int* out) {
  VL_REQUIRE(integral && out && area && width >= 1 && height >= 1 && side >= 1, "%dx%d side %d", width,
             height, side);
  const int x0 = area[0] > 1 ? area[0] : 1;
  const int y0 = area[1] > 1 ? area[1] : 1;
  const int x1 = area[2] < width - side ? area[2] : width - side;
  const int y1 = area[3] < height - side ? area[3] : height - side;
  for (int py = y0; py <= y1; ++py) {
    for (int px = x0; px <= x1; ++px) out[py * width + px] = boxSumAt(integral, width, px, py, side);
  }
}

}  // namespace velmora
