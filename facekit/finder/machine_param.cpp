// Allocation, release and the soundness check of cascade records.
#include "facekit/finder/machine_param.h"

#include <cstdlib>
#include <cstring>

#include "facekit/finder/cascade_limits.h"

namespace velmora {

namespace {

// Creates, frees and checks the cascade record that owns its arrays through plain pointers.
// Allocation zeroes the record first and release zeroes it last, so a null pointer means "not
// owned" throughout and one release routine serves both kinds as well as a half-finished
// allocation. The check reads the record without changing it and is meant to run once all fields
// are filled in.
template <typename T>
T* zeroArray(int64_t n) {
  // calloc(0) may return null; one spare element keeps "allocated" visible.
  return static_cast<T*>(std::calloc(size_t(n > 0 ? n : 1), sizeof(T)));
}

}  // namespace

int allocMachineParam(machineParam* m, int kind, int nStages, int nWeak, int nbins) {
  // Old pointers are overwritten, not freed, so a record that still owns arrays must be released
  // before it is passed in.
  std::memset(m, 0, sizeof *m);
  if ((kind != kCascadeDiscrete && kind != kCascadeReal) || nStages < 1 ||
      nStages > kMaxStages || nWeak < 0 || nWeak > kMaxWeak) {
    return 1;
  }
  if (kind == kCascadeReal && (nbins < 1 || int64_t(nbins) * nWeak > kMaxTableEntries)) return 1;
  m->kind = kind;
  m->nStages = nStages;
  m->nWeak = nWeak;
  m->nCoord = kCoordPerWeak;
  m->nbins = kind == kCascadeReal ? nbins : 0;
  m->weakPerStage = zeroArray<int>(nStages);
  m->stageThr = zeroArray<float>(nStages);
  m->prevThr = zeroArray<float>(nStages);
  m->coord = zeroArray<int>(int64_t(nWeak) * kCoordPerWeak);
  m->scaledCoord = zeroArray<int>(int64_t(nWeak) * kCoordPerWeak);
  // Failures are gathered rather than returned at once; the release below then frees whatever was
  // obtained, as freeing null does nothing.
  bool ok = m->weakPerStage && m->stageThr && m->prevThr && m->coord && m->scaledCoord;
  if (kind == kCascadeDiscrete) {
    m->prevWeight = zeroArray<float>(nStages);
    m->alpha = zeroArray<float>(nWeak);
    m->thr = zeroArray<float>(nWeak);
    m->polarity = zeroArray<int>(nWeak);
    ok = ok && m->prevWeight && m->alpha && m->thr && m->polarity;
  } else {
    m->table = zeroArray<float>(int64_t(nbins) * nWeak);
    ok = ok && m->table;
  }
  if (!ok) {
    deleteCascadeMachineParamInherit(m);
    return 1;
  }
  return 0;
}

void deleteCascadeMachineParamInherit(machineParam* m) {
  std::free(m->weakPerStage);
  std::free(m->stageThr);
  std::free(m->prevThr);
  std::free(m->prevWeight);
  std::free(m->alpha);
  std::free(m->thr);
  std::free(m->polarity);
  std::free(m->table);
  std::free(m->coord);
  std::free(m->scaledCoord);
  std::memset(m, 0, sizeof *m);
}

const char* checkMachineParam(const machineParam* m) {
  if (m->kind != kCascadeDiscrete && m->kind != kCascadeReal) return "unknown kind";
  if (m->winW < 1 || m->winH < 1) return "window size not set";
  // This bound also matters to the reader, which multiplies the two sides as ints after the check.
  if (m->winW > kMaxWindowUnits || m->winH > kMaxWindowUnits) return "window too large";
  // The key point anchors the window on the search region and marks the
  // found centre: it lies on the window.
  if (m->keyX < 0 || m->keyX > m->winW || m->keyY < 0 || m->keyY > m->winH) return "key point outside the window";
  if (m->nStages < 1 || m->nStages > kMaxStages) return "stage count out of range";
  if (m->nWeak < 0 || m->nWeak > kMaxWeak) return "weak count out of range";
  if (m->nCoord != kCoordPerWeak) return "coordinates per weak classifier not 4";
  if (!m->weakPerStage || !m->stageThr || !m->prevThr || !m->coord || !m->scaledCoord) {
    return "arrays missing";
  }
  // Summed in 64 bits, since stage sizes are only known to be non-negative here and could overflow
  // an int. A total below nWeak is accepted.
  int64_t total = 0;
  for (int k = 0; k < m->nStages; ++k) {
    if (m->weakPerStage[k] < 0) return "negative stage size";
    total += m->weakPerStage[k];
  }
  if (total > m->nWeak) return "stage sizes add up past the weak count";
  for (int j = 0; j < m->nWeak; ++j) {
    const int* c = m->coord + int64_t(j) * m->nCoord;
    for (int p = 0; p < 2; ++p) {
      // A corner starts a square one unit wide, so it must lie strictly below the window size,
      // while the key point may lie on the far edge: with winW = 20 a corner x of 20 is refused
      // but keyX = 20 passes.
      if (c[2 * p] < 0 || c[2 * p] >= m->winW || c[2 * p + 1] < 0 || c[2 * p + 1] >= m->winH) {
        return "corner point outside the window";
      }
    }
  }
  if (m->kind == kCascadeDiscrete) {
    if (!m->prevWeight || !m->alpha || !m->thr || !m->polarity) return "arrays missing";
  } else {
    if (!m->table) return "arrays missing";
    if (m->range < 1 || m->range > kMaxRange) return "range out of range";
    if (m->nbins < 1 || int64_t(m->nbins) * m->nWeak > kMaxTableEntries) return "bin count out of range";
    // Clamped values c lie in 1 - R .. R - 1, so c + R lies in 1 .. 2R - 1.
    if (((2 * m->range - 1) >> realBinShift(m->shift)) >= m->nbins) return "bins outside the table";
  }
  return nullptr;
}

}  // namespace velmora
