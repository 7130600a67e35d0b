/*
 * Runs the real face kit behind the VlMub::Kit calls. Init, SetImage and the path setters store
 * inputs; Detect keeps the face points, Synth turns photo and template into a model container in
 * memory, and Render loads that container into the face object and draws it. Flags carry the order
 * between the calls: Synth uses points if a Detect left some, and Render refuses until a Synth has
 * succeeded. Loading waits for the first Render after a Synth.
 */
#include "game/face/vl_mub_x.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "facekit/synth/synth_c.h"
#include "game/face/face_kit_maker.h"
#include "platform/android/log.h"

namespace {

const char kTag[] = "VlMub";

constexpr int kMode = 4;  // the model is built in memory
constexpr int kTextureSize = 512;
constexpr long kSettleMs = 1000;
constexpr int kExpressMs = 10;

bool isDirectory(const char* path) {
  struct stat info;
  return path && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::unique_ptr<VlMub::Kit> makeFaceKitAdapter() { return std::make_unique<VlMubX>(); }

VlMubX::VlMubX()
    : renderer_(std::make_unique<velmora::VlRender>()),
      face_(std::make_unique<velmora::VlFace>()),
      points_(std::make_unique<velmora::VlSynth::Vlfp>()) {
  animation_ = face_->GetCtlAnimation();
}

VlMubX::~VlMubX() {
  // The lens item is destroyed through face_, so it goes first; the container goes after the face
  // that was loaded from it.
  if (lensItem_) face_->GetCtlItem(velmora::VlFace::kContactLens)->Destroy(lensItem_);
  face_.reset();
  renderer_.reset();
  velmora::VlSynth::DestroyFaceBin(container_);
  // The kit keeps the photo's analysis, textures, decoded templates and work
  // buffers between builds; a capture's adapter going means its builds are
  // done, so that memory goes back.
  velmora::vlSynthReleaseKept();
}

int VlMubX::Init(const char* resourceDir, const char* commonPartsDir, bool unpremultiply) {
  if (!isDirectory(resourceDir) || !isDirectory(commonPartsDir)) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "kit directories missing: %s, %s", resourceDir ? resourceDir : "",
                      commonPartsDir ? commonPartsDir : "");
    return -1;
  }
  // Both paths go into a fresh object, so a refused one leaves the old paths in force. On success
  // it replaces paths_ whole, so the template, expression and item paths have to be set after
  // Init.
  AdapterPaths paths;
  if (paths.set(AdapterPaths::kResourceDir, resourceDir) != 0 ||
      paths.set(AdapterPaths::kCommonPartsDir, commonPartsDir) != 0) {
    return -1;
  }
  paths_ = paths;
  unpremultiply_ = unpremultiply;
  initialised_ = true;
  return 0;
}

int VlMubX::SetImage(const VlMub::Img& photo) {
  photo_ = &photo;
  // Points found in the previous photo do not fit this one. An earlier model stays, and Render can
  // still draw it until the next Synth.
  detected_ = false;
  return 0;
}

int VlMubX::SetTemplate(const char* path) { return paths_.set(AdapterPaths::kTemplate, path); }
int VlMubX::SetExpression(const char* path) { return paths_.set(AdapterPaths::kExpression, path); }
int VlMubX::SetItemPath(const char* path) { return paths_.set(AdapterPaths::kItemDir, path); }

velmora::VlSynth::Img VlMubX::photoForKit() const {
  return velmora::VlSynth::Img{photo_->width, photo_->height, photo_->pixels, nullptr};
}

int VlMubX::Detect() {
  if (!initialised_ || !photo_ || !photo_->pixels) return -1;
  detected_ = false;
  velmora::VlSynth synth;
  if (synth.Init(paths_.get(AdapterPaths::kResourceDir), false) != 0) return -1;
  velmora::VlSynth::Img photo = photoForKit();
  const int result = synth.Detect(photo);
  if (result == 0) {
    auto points = std::make_unique<velmora::VlSynth::Vlfp>();
    // The result returned is that of Detect, so it can be 0 with detected_ still false when the
    // points cannot be fetched; Synth then runs without them.
    if (synth.GetVlfp(*points) == 0) {
      points_ = std::move(points);
      detected_ = true;
    }
  }
  return result;
}

int VlMubX::Synth() {
  if (!initialised_ || !photo_ || !photo_->pixels || !paths_.isSet(AdapterPaths::kTemplate)) return -1;
  velmora::VlSynth synth;
  if (synth.Init(paths_.get(AdapterPaths::kResourceDir), false) != 0) return -1;
  // The old model is dropped before the build, so a failed build leaves nothing to render.
  // Clearing modelLoaded_ makes the next Render load the new container.
  velmora::VlSynth::DestroyFaceBin(container_);
  container_ = nullptr;
  synthesised_ = false;
  modelLoaded_ = false;
  synth.SetParami(velmora::VlSynth::kMode, kMode);
  synth.SetParami(velmora::VlSynth::kMakeOverTextureSize, kTextureSize);
  synth.SetParami(velmora::VlSynth::kModelTextureSize, kTextureSize);
  if (detected_) synth.SetVlfp(*points_);
  velmora::VlSynth::Img photo = photoForKit();
  int result = synth.MkOvrSynth(photo, paths_.get(AdapterPaths::kTemplate), &container_);
  if (result == 0 && !container_) result = -4;
  synthesised_ = result == 0;
  return result;
}

int VlMubX::SetParameter(const VlMub::MubParam& param) {
  param_ = param;
  return 0;
}

int VlMubX::Render(VlMub::MubImg& out) {
  if (!initialised_ || !synthesised_) return -1;
  int result;
  {
    // The guard's scope ends before the status query, which sees the binding left after its
    // destructor. On -4 out already holds the new picture.
    GlStateGuard guard;
    result = renderInto(out);
  }
  if (result != 0) return result;
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? 0 : -4;
}

// The model, its expression text and the still pose, once per synthesis.
int VlMubX::loadModel() {
  if (face_->Load(container_) != 0) return -2;
  renderer_->SetFace(face_.get());
  if (animation_->SetExprData(paths_.get(AdapterPaths::kExpression)) != 0) return -2;
  for (velmora::VlCtlAnimation::Param id : kStillParams) animation_->SetParami(id, 0);
  clock_ = 0;
  // Made once and kept for later models. A failed creation is no error here; a render that asks
  // for the lens then returns -2.
  if (!lensItem_) {
    // The 16 extra bytes take "/lens.png" and the terminator, ten in all.
    char lens[AdapterPaths::kBufferSize + 16];
    std::snprintf(lens, sizeof lens, "%s/lens.png", paths_.get(AdapterPaths::kCommonPartsDir));
    lensItem_ = face_->GetCtlItem(velmora::VlFace::kContactLens)->Create(lens);
  }
  // Set last, so after a failure above the next Render starts the load again.
  modelLoaded_ = true;
  return 0;
}

int VlMubX::renderInto(VlMub::MubImg& out) {
  const int n = param_.size;
  velmora::VlCtlItem* lens = face_->GetCtlItem(velmora::VlFace::kContactLens);
  velmora::VlCtlItem* beard = face_->GetCtlItem(velmora::VlFace::kBeard);
  if (frameBuffer_.setup(n) != 0) return -3;
  velmora::vlRect viewport{0, 0, n, n};
  if (!rendererInitialised_) {
    if (renderer_->Init(paths_.get(AdapterPaths::kCommonPartsDir), viewport, nullptr) != 0) return -3;
    rendererInitialised_ = true;
  }
  if (!modelLoaded_ && loadModel() != 0) return -2;
  // Tested before the beard item is created, so this return has no item to destroy.
  if (param_.lens && !lensItem_) return -2;
  void* item = nullptr;
  if (param_.item) {
    item = paths_.isSet(AdapterPaths::kItemDir) ? beard->Create(paths_.get(AdapterPaths::kItemDir)) : nullptr;
    if (!item) return -2;
    beard->SetItem(item, 0);
  }

  // The clock counts made-up time: after a load the updates fall at 1000, 1010 and 2010 ms, and
  // the next render starts at 3010. The expression is set after the first update, and the last one
  // gives it a second to settle.
  clock_ += kSettleMs;
  animation_->Update(clock_);
  renderer_->EnableDrawBackground(false);
  renderer_->SetViewport(viewport);
  float weights[velmora::VlCtlAnimation::kExpressWeights] = {0};
  // 0 and values outside the table leave all weights zero; expression 3 with weight 0.5 sets
  // weights[3] alone.
  if (param_.expression >= 1 && param_.expression < velmora::VlCtlAnimation::kExpressWeights) {
    weights[param_.expression] = param_.weight;
  }
  animation_->Express(kExpressMs, weights, 1.0f);
  clock_ += kExpressMs;
  animation_->Update(clock_);
  clock_ += kSettleMs;
  animation_->Update(clock_);
  animation_->SetNeckRot(velmora::vlRotation{param_.neckRotation[0], param_.neckRotation[1], param_.neckRotation[2]});
  animation_->SetEyeClose(velmora::VlCtlAnimation::kSide1, param_.eyeCloseSide1);
  animation_->SetEyeClose(velmora::VlCtlAnimation::kSide0, param_.eyeCloseSide0);
  if (param_.lens) lens->SetItem(lensItem_, 0);

  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  renderer_->Draw();

  // Items are taken off before the picture is read, so a failed read leaves none attached for the
  // next render.
  if (param_.lens) lens->UnsetItem(lensItem_);
  if (item) {
    beard->UnsetItem(item);
    beard->Destroy(item);
  }
  unsigned char* pixels = FaceFrameBuffer::readPicture(n, unpremultiply_);
  if (!pixels) return -3;
  out.reset(n, n, pixels);
  return 0;
}
