/*
 * Holds one kit and passes calls on to it, answering -1 when there is none. The kit is chosen at
 * construction, from the process-wide maker if one is set and from the real adapter otherwise, so
 * setKitMaker affects objects made later and leaves existing ones with their kit.
 */
#include "game/face/vl_mub.h"

#include <cstdlib>

#include "game/face/face_kit_maker.h"
#include "platform/android/log.h"

namespace {

const char kTag[] = "VlMub";

// A function-local static is built on first use, so the maker can be set even during static
// initialisation elsewhere.
VlMub::KitMaker& kitMaker() {
  static VlMub::KitMaker maker;
  return maker;
}

std::unique_ptr<VlMub::Kit> makeKit() {
  if (kitMaker()) return kitMaker()();
  return makeFaceKitAdapter();
}

}  // namespace

VlMub::Img::~Img() { std::free(pixels); }

VlMub::MubImg::~MubImg() { std::free(pixels); }

// p must not be the buffer already held, since that is freed first.
void VlMub::MubImg::reset(int w, int h, unsigned char* p) {
  std::free(pixels);
  width = w;
  height = h;
  pixels = p;
}

VlMub::VlMub() : kit_(makeKit()) {
  if (!kit_) android_log_print(ANDROID_LOG_ERROR, kTag, "no face kit");
}

VlMub::VlMub(std::unique_ptr<Kit> kit) : kit_(std::move(kit)) {}

VlMub::~VlMub() = default;

void VlMub::setKitMaker(KitMaker maker) { kitMaker() = std::move(maker); }

int VlMub::Init(const char* resourceDir, const char* commonPartsDir, bool unpremultiply) {
  return kit_ ? kit_->Init(resourceDir, commonPartsDir, unpremultiply) : -1;
}
int VlMub::SetImage(const Img& photo) { return kit_ ? kit_->SetImage(photo) : -1; }
int VlMub::SetTemplate(const char* path) { return kit_ ? kit_->SetTemplate(path) : -1; }
int VlMub::SetExpression(const char* path) { return kit_ ? kit_->SetExpression(path) : -1; }
int VlMub::SetItemPath(const char* path) { return kit_ ? kit_->SetItemPath(path) : -1; }
int VlMub::Detect() { return kit_ ? kit_->Detect() : -1; }
int VlMub::Synth() { return kit_ ? kit_->Synth() : -1; }
int VlMub::SetParameter(const MubParam& param) { return kit_ ? kit_->SetParameter(param) : -1; }
int VlMub::Render(MubImg& out) { return kit_ ? kit_->Render(out) : -1; }
