// The adapter over the real face kit behind VlMub: detection and synthesis
// through the synthesis facade (a fresh one per call, so each reads its
// resources again), rendering through the playback classes into the
// adapter's own off-screen frame buffer.
//
// It holds the five paths, a view of the photo (the capture scene owns the
// pixels), the render parameters, the feature points of the last detection,
// the face model container of the last synthesis, the playback objects and
// the contact-lens item, made once and kept. Detect and Synth run on a
// worker thread, Render and the destructor on the GL thread; never two at
// once.
#pragma once

#include <memory>

#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_render.h"
#include "facekit/synth/vl_synth.h"
#include "game/face/adapter_paths.h"
#include "game/face/face_frame_buffer.h"
#include "game/face/vl_mub.h"

class VlMubX : public VlMub::Kit {
 public:
  // The autonomous motions switched off for a still picture: random
  // channels, idle motion, autonomous motion, blinking, head sway.
  static constexpr velmora::VlCtlAnimation::Param kStillParams[] = {
      velmora::VlCtlAnimation::kHeadMotionX, velmora::VlCtlAnimation::kHeadMotionY,
      velmora::VlCtlAnimation::kHeadMotionZ, velmora::VlCtlAnimation::kIdleMotion,
      velmora::VlCtlAnimation::kIdleWeight4, velmora::VlCtlAnimation::kBlink,
      velmora::VlCtlAnimation::kEyeSway};

  VlMubX();
  ~VlMubX() override;

  // 0 when both directories exist; -1 (nothing changed) otherwise.
  int Init(const char* resourceDir, const char* commonPartsDir, bool unpremultiply) override;
  int SetImage(const VlMub::Img& photo) override;
  // -1 (the old path kept) for a path that is missing or longer than 1,023 bytes.
  int SetTemplate(const char* path) override;
  int SetExpression(const char* path) override;
  int SetItemPath(const char* path) override;
  // 0 when a face was found; its feature points are kept for Synth.
  int Detect() override;
  // The facade's result; -1 when not ready. Only a synthesis that made a
  // model lets Render draw.
  int Synth() override;
  int SetParameter(const VlMub::MubParam& param) override;
  // 0 with out := the n x n picture; -1 not ready or nothing synthesised;
  // -2 the model, the expression text, the beard or the lens did not load;
  // -3 the frame buffer or renderer is not usable; -4 the frame buffer
  // bound afterwards is incomplete. The engine's GL state is given back on
  // every return.
  int Render(VlMub::MubImg& out) override;

 private:
  int renderInto(VlMub::MubImg& out);
  int loadModel();
  velmora::VlSynth::Img photoForKit() const;

  AdapterPaths paths_;
  const VlMub::Img* photo_ = nullptr;
  VlMub::MubParam param_;
  bool unpremultiply_ = false;
  FaceFrameBuffer frameBuffer_;
  std::unique_ptr<velmora::VlRender> renderer_;
  std::unique_ptr<velmora::VlFace> face_;
  velmora::VlCtlAnimation* animation_ = nullptr;
  void* container_ = nullptr;
  bool initialised_ = false;
  bool synthesised_ = false;
  bool modelLoaded_ = false;
  bool rendererInitialised_ = false;
  bool detected_ = false;
  std::unique_ptr<velmora::VlSynth::Vlfp> points_;
  void* lensItem_ = nullptr;
  long clock_ = 0;
};
