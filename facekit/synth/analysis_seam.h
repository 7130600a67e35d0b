// Model building's way into the face analysis: the analysis entry points
// behind one table (so a test can hand in a record of its own), and the
// reuse of the last record for the same photo.
//
// The analysis is deterministic for one photo, resource directory and
// detection direction, and the 26 syntheses of one capture analyse the same
// photo, so analysePhoto keeps the last record with a copy of its photo and
// hands out a deep copy when all four match again. The kept record lives
// across facades (the game makes one facade per synthesis) until a
// different photo replaces it or releaseAnalysisCache runs.
#pragma once

#include <cstdint>

namespace velmora {

struct synthParam;

struct AnalysisEntry {
  int (*init)(const char* dir);
  void (*release)();
  int (*setDirection)(int direction);
  // 0 with *out a new record (record and contour malloc'd, as
  // synth_param.h says), else the analysis' code (*out untouched).
  int (*main)(int w, int h, const unsigned char* rgb, const unsigned char* mask, synthParam** out);
};

// ensures: the entry used from now on; null restores the kit's analysis
//          (synth_param_main.h).
//          The kept record is dropped either way.
void setAnalysisEntry(const AnalysisEntry* entry);
const AnalysisEntry& analysisEntry();

// ensures: the entry's init on dir; the direction back to -1 (every one).
int analysisInit(const char* dir);
void analysisRelease();
// ensures: the entry's setDirection, remembered for the cache key.
int analysisSetDirection(int direction);

// requires: rgb holds w x h x 3 bytes; w, h >= 1.
// ensures:  0 with *out := a new record (the caller releases it with
//           releaseAnalysisRecord), from the analysis or a deep copy of the
//           kept one; without a mask the result is kept for the next call;
//           else the analysis' non-zero code or -5 (memory), *out untouched.
//           *photoId (when given) := the number of the kept photo when it is
//           this one, else 0: a number new for every photo kept and never
//           reused in the process, under which what depends only on the
//           photo may be kept too.
int analysePhoto(int w, int h, const unsigned char* rgb, const unsigned char* mask,
                 synthParam** out, uint64_t* photoId = nullptr);
void releaseAnalysisRecord(synthParam* record);

// ensures: the kept record and photo freed.
void releaseAnalysisCache();


}  // namespace velmora
