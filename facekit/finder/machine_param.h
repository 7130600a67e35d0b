// The boosted cascade record of the face and eye finder, shared by the
// reader, the writer, the search and the cascade trainer.
//
// A cascade is a list of stages; stage k holds weakPerStage[k] consecutive
// weak classifiers and a stage threshold. A weak classifier compares the
// mean grey value of two squares of one window unit each, whose top-left
// corners (x0, y0) and (x1, y1) are given in window units (coord row j).
// Kind 0 (discrete) votes +alpha or -alpha by threshold and polarity; kind 1
// (real) maps the clamped, binned feature value through a table row.
#pragma once

#include <cstdint>

namespace velmora {

enum { kCascadeDiscrete = 0, kCascadeReal = 1 };

struct machineParam {
  machineParam* parent;  // always null: the reader ignores its parent argument
  int* weakPerStage;     // [nStages]
  uint32_t spare0;
  float* stageThr;       // [nStages]
  float* prevThr;        // [nStages]: kind 0 vote threshold, kind 1 carry offset
  float* prevWeight;     // [nStages]: kind 0 only
  float parentThr;       // parent-sum threshold (kind 0) or offset (kind 1)
  float parentWeight;    // kind 0 only
  int32_t kind;          // kCascadeDiscrete or kCascadeReal
  int32_t range;         // kind 1: clamp range R of feature values
  int32_t nbins;         // kind 1: entries of a table row
  uint32_t shift;        // kind 1: right shift of the bin index (low 8 bits, at most 31)
  float* table;          // kind 1: [nWeak x nbins]
  int32_t nWeak;         // weak classifiers of all stages
  int32_t nCoord;        // coordinates per weak classifier (4: x0, y0, x1, y1)
  float* alpha;          // kind 0: [nWeak]
  int* coord;            // [nWeak x nCoord], window units
  float* thr;            // kind 0: [nWeak]
  int* polarity;         // kind 0: [nWeak], 0 or 1
  int32_t nStages;
  int32_t keyX, keyY;    // key point of the window in window units
  int32_t spare1;        // read from the file, not used
  int32_t winW, winH;    // window size in units
  int32_t winArea;       // winW x winH, computed after reading
  int* scaledCoord;      // [nWeak x nCoord]: coordinates at the current scale, pixels
  int32_t scaledKey[2];  // key point at the current scale setting
};

// requires: m points to a record (contents ignored).
// ensures:  m is zeroed and owns calloc'd, zero-filled arrays for a cascade
//           of the given shape (the arrays of the kind, coord with 4 per weak
//           classifier, scaledCoord); kind, nbins, nWeak, nCoord, nStages
//           are set. Returns 0, or 1 on a refused shape or failed allocation
//           (m then zeroed, owning nothing). A trainer fills the arrays.
int allocMachineParam(machineParam* m, int kind, int nStages, int nWeak, int nbins);

// requires: m was zeroed, read or allocated (null arrays are skipped).
// ensures:  every array m owns is freed and m is zeroed.
void deleteCascadeMachineParamInherit(machineParam* m);

// Checks a record against what the search relies on: a kind of 0 or 1, a
// window of at least 1 x 1 unit, stage sizes that are non-negative and add
// up to at most nWeak, a key point and corner points on the window, bins inside the
// table (kind 1) and 4 coordinates per weak classifier. Returns null when
// the record is sound, else a short static reason.
const char* checkMachineParam(const machineParam* m);

}  // namespace velmora
