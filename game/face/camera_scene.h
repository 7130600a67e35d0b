// The scene in which the player's face becomes the faces of the creatures.
// It asks the host for its camera view, receives the photo, lets a worker
// thread check that the photo holds a face, shows the result, and after the
// player confirms builds one face model per character template on worker
// threads, rendering each model's frames on the GL thread into PNG files.
// At the end it composes the game's pictures from the frames, reports the
// event and advances the tutorial (scene type 0) or closes the retake
// (scene type 1), then leaves to the main scene.
//
// Threads: one worker at a time, started detached and never joined. A
// worker touches only the face facade and the state word, which it stores
// with release order as its last act; the GL thread polls the word once a
// frame with acquire order and only then calls the facade again. Both share
// the facade and the word through one reference-counted job, so a worker
// outliving its scene (the app ending) finds them alive. While a worker
// runs, new photos, pop-up buttons and the back key (button or host) are
// refused.
#pragma once

#include <memory>
#include <string>

#include "game/face/camera_access.h"
#include "game/face/camera_popup.h"
#include "game/face/picture_composition.h"
#include "game/face/vl_mub.h"
#include "platform/engine/control_button.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite.h"

class CameraScene : public engine::Layer, public CameraAccessDelegate, public CameraPopupDelegate {
 public:
  enum SceneType { kSceneRegistration = 0, kSceneRetake = 1 };
  enum CameraSceneState {
    kStateCamera = 0,        // waiting for a photo
    kStateFaceFound = 1,
    kStateError = 2,
    kStateSynthesising = 3,  // a worker builds the current template's model
    kStateSynthesised = 4,   // the GL thread renders the current template
    kStateComplete = 5,      // every template rendered
  };

  static constexpr int kRenderSize = 256;
  static constexpr const char* kPhotoFile = "temp_face.png";
  static constexpr const char* kFacePictureFile = "face.png";

  static engine::Scene* scene(SceneType type);
  static CameraScene* create();
  bool init() override;
  ~CameraScene() override;

  void onEnter() override;
  void onExit() override;

  // CameraAccessDelegate
  void onTapBackButton() override;
  void sendPictureData(unsigned char* rgb, float width, float height) override;
  void failurePictureData() override;
  // CameraPopupDelegate
  void onTapPopupButton(CameraPopup::ButtonType button) override;

  virtual CameraSceneState getCameraSceneState() const;
  virtual void setCameraSceneState(CameraSceneState state);

  void setSceneType(int type);
  int getSceneType() const { return sceneType_; }
  void editEnd();

  // The loading layer (a frame animation; while synthesising also the
  // progress bar and the tips).
  void addLoadingLayer(const char* frameFormat);
  void changeTips();

  // Composes the five sheets and replaces their files together. False when
  // one cannot be composed; the old pictures then stay.
  bool createComposeImages();

  // For tests and the screen.
  bool isBusy() const { return busy_; }
  int getTemplateIndex() const { return templateIndex_; }
  int getTipsShown() const { return tipsShown_; }
  engine::ControlButton* getBackButton() const { return backButton_; }
  engine::Node* getBaseLayer() const { return baseLayer_; }
  engine::Node* getOpeningLayer() const { return openingLayer_; }
  engine::Sprite* getLoadingLayer() const { return loadingLayer_; }
  engine::Sprite* getProgressBar() const { return progressBar_; }
  engine::Label* getTipsLabel() const { return tipsLabel_; }
  // The pop-up on the screen, null when none is.
  CameraPopup* getPopup() const;

 protected:
  CameraScene();

 private:
  struct Job;

  void addCameraButton();
  void showCamera(engine::Ref* sender);
  void showCameraView();
  void showPopup();
  void keepFacePicture();
  void removeLoadingLayer();

  void startDetection();
  void startSynthesis();
  bool startWorker(void (*work)(Job& job, int templateIndex, const std::string& resourcePath));
  static void detectWorker(Job& job, int templateIndex, const std::string& resourcePath);
  static void synthWorker(Job& job, int templateIndex, const std::string& resourcePath);

  void joinDetectFace(float dt);
  void joinCreateImage(float dt);
  bool renderTemplate(int t);
  void advanceProgress(int done);
  void finishRun();
  void failRun();

  CameraAccess* cameraAccess_ = nullptr;
  engine::ControlButton* backButton_ = nullptr;
  engine::Node* baseLayer_ = nullptr;
  engine::Node* openingLayer_ = nullptr;
  engine::Sprite* loadingLayer_ = nullptr;
  engine::Sprite* progressBar_ = nullptr;
  engine::Label* tipsLabel_ = nullptr;
  int tipsShown_ = 0;
  int sceneType_ = kSceneRetake;
  std::shared_ptr<Job> job_;  // the facade, its photo and the state word
  VlMub::MubParam renderParams_;
  int templateIndex_ = 0;
  std::string resourcePath_;
  bool busy_ = false;     // a worker was started and its report not yet seen
  bool leaving_ = false;  // the main scene was asked for
};
