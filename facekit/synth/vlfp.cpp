// The feature-point holder of the facade (vl_synth.h): one malloc'd record
// and its contour array, copied deep.
#include <cstdlib>
#include <cstring>
#include <new>

#include "facekit/synth/vl_synth.h"

namespace velmora {
namespace {

// Gives each holder its own record and contour array, so that no two holders share memory.
// CopyFrom finishes the whole copy before it releases the old record, and the destructor releases
// through the same helper.
void releaseRecord(vlfp_st* r) {
  if (!r) return;
  std::free(r->contour.xy);
  std::free(r);
}

}  // namespace

VlSynth::Vlfp::Vlfp() : record_(static_cast<vlfp_st*>(std::calloc(1, sizeof(vlfp_st)))) {
  if (!record_) throw std::bad_alloc();
}

VlSynth::Vlfp::~Vlfp() { releaseRecord(record_); }

int VlSynth::Vlfp::CopyFrom(const Vlfp& other) {
  if (&other == this) return 1;
  vlfp_st* copy = static_cast<vlfp_st*>(std::calloc(1, sizeof(vlfp_st)));
  if (!copy) return 0;
  const vlfp_st& from = *other.record_;
  copy->direction = from.direction;
  std::memcpy(copy->parts, from.parts, sizeof copy->parts);
  // The zeroed copy already stands for an empty contour, so the count is set only after the points
  // are in place. Three points take 3 * 2 * 4 = 24 bytes.
  if (from.contour.count > 0 && from.contour.xy) {
    const size_t bytes = size_t(from.contour.count) * 2 * sizeof(float);
    copy->contour.xy = static_cast<float*>(std::malloc(bytes));
    if (!copy->contour.xy) {
      std::free(copy);
      return 0;
    }
    std::memcpy(copy->contour.xy, from.contour.xy, bytes);
    copy->contour.count = from.contour.count;
  }
  releaseRecord(record_);
  record_ = copy;
  return 1;
}

}  // namespace velmora
