// The analysis entry table and the kept record (analysis_seam.h). Records
// are malloc'd, the contour array separately; copies are deep.
#include "facekit/synth/analysis_seam.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "facekit/analysis/synth_param.h"
#include "facekit/analysis/synth_param_main.h"

namespace velmora {
namespace {

// Serves analyses through a replaceable function table and reuses the last result when the same
// photo returns without a mask. Directory and direction pass through here on their way to the
// table, so both are remembered as part of the cache key, and analysePhoto compares them along
// with the photo's bytes. Callers own the copies they get, while the globals own the kept
// original. Nothing here locks, so calls must not overlap.
const AnalysisEntry kKitAnalysis{synthParamInit, releaseSynthParam, setDetectDirection,
                                 synthParamMain};

struct KeptAnalysis {
  uint64_t id = 0;
  int w = 0, h = 0, direction = -1;
  std::string dir;
  unsigned char* photo = nullptr;
  synthParam* record = nullptr;
};

AnalysisEntry g_entry = kKitAnalysis;
int g_direction = -1;
std::string g_dir;
KeptAnalysis g_kept;
uint64_t g_lastPhotoId = 0;

// The memcpy also copies the contour pointer, so it is cleared before a new array is made;
// otherwise both records would free the same block. Each contour entry is two floats: 100 entries
// take 800 bytes.
synthParam* copyRecord(const synthParam* from) {
  synthParam* copy = static_cast<synthParam*>(std::malloc(sizeof(synthParam)));
  if (!copy) return nullptr;
  std::memcpy(copy, from, sizeof *copy);
  copy->contour = nullptr;
  if (from->contourCount > 0 && from->contour) {
    const size_t bytes = size_t(from->contourCount) * 2 * sizeof(float);
    copy->contour = static_cast<float*>(std::malloc(bytes));
    if (!copy->contour) {
      std::free(copy);
      return nullptr;
    }
    std::memcpy(copy->contour, from->contour, bytes);
  } else {
    copy->contourCount = 0;
  }
  return copy;
}

// The sizes are compared before memcmp, so it reads no further than the kept photo's bytes.
bool keptMatches(int w, int h, const unsigned char* rgb) {
  return g_kept.record && g_kept.w == w && g_kept.h == h && g_kept.direction == g_direction &&
         g_kept.dir == g_dir && std::memcmp(g_kept.photo, rgb, size_t(w) * size_t(h) * 3) == 0;
}

// Keeps record (owned from now on) with a copy of its photo; false, nothing
// kept, when the copy cannot be made.
bool keep(int w, int h, const unsigned char* rgb, synthParam* record) {
  releaseAnalysisCache();
  const size_t bytes = size_t(w) * size_t(h) * 3;
  unsigned char* photo = static_cast<unsigned char*>(std::malloc(bytes));
  if (!photo) return false;
  std::memcpy(photo, rgb, bytes);
  // Counting up before use makes the first number 1, leaving 0 to mean not kept.
  g_kept = KeptAnalysis{++g_lastPhotoId, w, h, g_direction, g_dir, photo, record};
  return true;
}

}  // namespace

void setAnalysisEntry(const AnalysisEntry* entry) {
  g_entry = entry ? *entry : kKitAnalysis;
  // The key does not name the entry, so a record from the former one could still match.
  releaseAnalysisCache();
}

const AnalysisEntry& analysisEntry() { return g_entry; }

int analysisInit(const char* dir) {
  g_dir = dir ? dir : "";
  g_direction = -1;
  return g_entry.init(dir);
}

void analysisRelease() { g_entry.release(); }

int analysisSetDirection(int direction) {
  g_direction = direction;
  return g_entry.setDirection(direction);
}

int analysePhoto(int w, int h, const unsigned char* rgb, const unsigned char* mask,
                 synthParam** out, uint64_t* photoId) {
  if (photoId) *photoId = 0;
  if (!mask && keptMatches(w, h, rgb)) {
    synthParam* copy = copyRecord(g_kept.record);
    if (!copy) return -5;
    *out = copy;
    if (photoId) *photoId = g_kept.id;
    return 0;
  }
  synthParam* record = nullptr;
  const int code = g_entry.main(w, h, rgb, mask, &record);
  if (code != 0) return code;
  if (mask) {
    *out = record;
    return 0;
  }
  // The copy goes to the caller and the original into the cache; failing here leaves the previous
  // kept record in place.
  synthParam* copy = copyRecord(record);
  if (!copy) {
    releaseAnalysisRecord(record);
    return -5;
  }
  if (keep(w, h, rgb, record)) {
    if (photoId) *photoId = g_kept.id;
  } else {
    // Failing to keep is no error: the caller still gets its copy, with photo number 0.
    releaseAnalysisRecord(record);
  }
  *out = copy;
  return 0;
}

void releaseAnalysisRecord(synthParam* record) {
  if (!record) return;
  std::free(record->contour);
  std::free(record);
}

void releaseAnalysisCache() {
  std::free(g_kept.photo);
  releaseAnalysisRecord(g_kept.record);
  g_kept = KeptAnalysis{};
}

}  // namespace velmora
