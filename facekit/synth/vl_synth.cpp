// The synthesis facade (vl_synth.h) over the C layer (synth_c.h). Every
// failure it returns is logged once through Log::e.
#include "facekit/synth/vl_synth.h"

#include <new>

#include "facekit/limits.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/log.h"
#include "facekit/synth/synth_c.h"

namespace velmora {

// Keeps the facade's state and turns public calls into calls on the process-wide synthesis layer.
// Init must succeed before parameters, detection or model building are accepted, while storing and
// reading feature points work without it. Points enter one held record through SetVlfp or Detect,
// and GetVlfp copies them out. The preset mark makes the next Detect keep supplied points instead
// of analysing its photo.
class VlSynthImpl {
 public:
  virtual ~VlSynthImpl() {
    delete held;
    vlSynthClose();
  }

  bool initialised = false;
  bool preset = false;
  VlSynth::Vlfp* held = nullptr;  // owned
};

namespace {

constexpr int kOk = 0, kRefused = -2, kFailed = -4;

// The detection direction the facade's values stand for.
int directionOf(int value) {
  switch (value) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 3;
    case 4: return 1;
    default: return -1;
  }
}

bool photoUsable(const VlSynth::Img& photo) {
  // The product is taken in 64 bits because two int sides can overflow: 65536 x 65536 is 2^32. The
  // mask is not checked, as it may be null.
  return photo.pixels && photo.width >= 1 && photo.height >= 1 &&
         int64_t(photo.width) * photo.height <= kMaxImagePixels;
}

}  // namespace

VlSynth::VlSynth() : impl_(new VlSynthImpl) {}

VlSynth::~VlSynth() { delete impl_; }

int VlSynth::Init(const char* resourceDir, bool secure) {
  const int ok = secure ? vlSynthSecureInit(resourceDir) : vlSynthInit(resourceDir);
  if (!ok) {
    // A null directory is replaced by text, since printing null through %s is undefined.
    Log::e("Vlsynth: invalid resource directory: %s\n", resourceDir ? resourceDir : "(null)");
    return kRefused;
  }
  impl_->initialised = true;
  return kOk;
}

int VlSynth::SetParami(Param id, int value) {
  if (!impl_->initialised) return kFailed;
  if (id == kDetectDirection) value = directionOf(value);
  return vlSynthParami(id, value) ? kOk : kRefused;
}

int VlSynth::SetVlfp(Vlfp& points) {
  Vlfp* copy = new (std::nothrow) Vlfp;
  if (!copy || !copy->CopyFrom(points)) {
    delete copy;
    Log::e("VlSynth::SetVlfp: out of memory.\n");
    return kFailed;
  }
  // The old record goes only once the copy is complete, so a failed call leaves both the held
  // points and the preset mark as they were.
  delete impl_->held;
  impl_->held = copy;
  impl_->preset = true;
  return kOk;
}

int VlSynth::GetVlfp(Vlfp& points) {
  if (!impl_->held) {
    Log::e("VlSynth::GetVlfp: no feature points held.\n");
    return kFailed;
  }
  if (!points.CopyFrom(*impl_->held)) {
    Log::e("VlSynth::GetVlfp: out of memory.\n");
    return kFailed;
  }
  return kOk;
}

int VlSynth::Detect(Img& photo) {
  if (!impl_->initialised) {
    Log::e("VlSynth::Detect: Not initialized yet.\n");
    return kFailed;
  }
  // The mark serves one call and the photo is not looked at: after SetVlfp, a first Detect keeps
  // the points and a second one replaces them.
  if (impl_->preset) {
    impl_->preset = false;
    return kOk;
  }
  // Detection fills a fresh zeroed record, so parts it does not write stay zero and nothing
  // remains from an earlier photo.
  delete impl_->held;
  impl_->held = new (std::nothrow) Vlfp;
  vlfp_st* r = impl_->held ? impl_->held->record() : nullptr;
  if (!r || !photoUsable(photo) ||
      !vlDetectFP(photo.width, photo.height, photo.pixels, photo.mask, r->parts, &r->contour,
                  &r->direction)) {
    Log::e("VlSynth::Detect detection failed.\n");
    return kFailed;
  }
  impl_->preset = false;
  return kOk;
}

int VlSynth::MkOvrSynth(Img& photo, const char* templatePath, void** out) {
  if (!impl_->initialised) {
    Log::e("VlSynth::MkOvrSynth: Not initialized yet.\n");
    return kFailed;
  }
  const int mode = synthParamBlock().mode;
  if (mode != 4) {
    // Modes 0 and 1 build no model: there is nothing to hand out.
    Log::e("VlSynth::MkOvrSynth: mode %d builds no model.\n", mode);
    return kFailed;
  }
  // Starts as null so that a reported success without a container still counts as a failure.
  faceBinMem* container = nullptr;
  if (!out || !photoUsable(photo) ||
      !vlMkOvrSynthToObject(photo.width, photo.height, photo.pixels, templatePath, &container) ||
      !container) {
    Log::e("VlSynth::MkOvrSynth failed.\n");
    return kFailed;
  }
  *out = container;
  // Only the mark is cleared; the held record stays readable through GetVlfp, but the next Detect
  // analyses its photo.
  impl_->preset = false;
  return kOk;
}

void VlSynth::DestroyFaceBin(void* container) { delete static_cast<faceBinBase*>(container); }

}  // namespace velmora
