/*
 * Runs the capture from the opening texts, or straight from the camera view for a retake, to the
 * result pop-up and its buttons. The state word in the shared job steers it: a photo is taken in
 * the camera state, a worker turns that into found or error, and a scheduled poll brings the
 * outcome back to the main thread. busy_ covers the time from starting the worker to that poll,
 * and leaving_ the time after the main scene was requested; the photo, pop-up and back handlers
 * test both before acting.
 */
#include "game/face/camera_scene.h"
#include "game/face/camera_scene_job.h"

#include <cstdio>

#include "game/face/capture_worker.h"
#include "game/host/ad_util.h"
#include "game/host/platform_utils.h"
#include "game/scenes/hello_world.h"
#include "game/ui/sound_manager.h"
#include "platform/android/log.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

const char kTag[] = "CameraScene";

constexpr const char* kComposeFrames = "picture_compose.plist";
constexpr const char* kOpeningFrames = "opening.plist";
constexpr const char* kDetectFrames = "anime_discrimination_%d.png";
// Names the scheduled poll; scheduling and unscheduling must use the same key.
constexpr const char* kJoinDetectKey = "joinDetectFace";

constexpr float kBackButtonInset = 10;
constexpr int kOpeningTexts = 3;
constexpr float kOpeningTextSpacing = 2;  // seconds between the intro texts
constexpr float kOpeningFadeSeconds = 2;
constexpr float kOpeningTextY[kOpeningTexts] = {420, 200, -60};  // from the visible centre
constexpr float kCameraButtonBottom = 10;

// format must hold exactly one %d. The result is cut at 95 characters.
std::string frameName(const char* format, int n) {
  char name[96];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

engine::Vec2 visibleCentre() {
  engine::Director* director = engine::Director::getInstance();
  const engine::Size visible = director->getVisibleSize();
  const engine::Vec2 origin = director->getVisibleOrigin();
  return engine::Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2);
}

engine::ControlButton* frameButton(const char* normal, const char* highlighted) {
  engine::Scale9Sprite* background = engine::Scale9Sprite::createWithSpriteFrameName(normal);
  engine::Scale9Sprite* pressed = engine::Scale9Sprite::createWithSpriteFrameName(highlighted);
  engine::ControlButton* button = background ? engine::ControlButton::create(background) : nullptr;
  // Null when either frame is missing, so callers must test the result.
  if (!button || !pressed) return nullptr;
  button->setBackgroundSpriteForState(pressed, engine::ControlButton::State::Highlighted);
  button->setAdjustBackgroundImage(false);
  button->setZoomOnTouchDown(false);
  return button;
}

}  // namespace

engine::Scene* CameraScene::scene(SceneType type) {
  engine::Scene* scene = engine::Scene::create();
  CameraScene* layer = CameraScene::create();
  if (!scene || !layer) return nullptr;
  // Must follow create(), since it uses the base layer and the camera access that init() makes.
  layer->setSceneType(type);
  scene->addChild(layer);
  return scene;
}

CameraScene* CameraScene::create() {
  auto* layer = new CameraScene();
  return engine::autoreleased(layer, layer->init());
}

CameraScene::CameraScene() {
  renderParams_.size = kRenderSize;
  renderParams_.weight = 1.0f;
}

CameraScene::~CameraScene() {
  // Done first, so that a tap still waiting in the main queue finds no delegate instead of a dead
  // scene.
  CameraAccess::clearDelegate(this);
  if (cameraAccess_) cameraAccess_->release();
}

bool CameraScene::init() {
  if (!Layer::init()) return false;
  AdUtil::setIconAdVisibility(false);
  AdUtil::setBannerAdVisibility(false);
  AdUtil::setWallAdsButtonVisibility(false);
  cameraAccess_ = CameraAccess::create();
  cameraAccess_->setDelegate(this);
  // create() returns an autoreleased object; this hold keeps it for the scene's life and is given
  // back in the destructor.
  cameraAccess_->retain();
  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kComposeFrames);

  engine::Director* director = engine::Director::getInstance();
  const engine::Size visible = director->getVisibleSize();
  const engine::Vec2 origin = director->getVisibleOrigin();
  baseLayer_ = engine::Layer::create();
  engine::Sprite* background = engine::Sprite::createWithSpriteFrameName("bg_pattern.png");
  engine::Sprite* bar = engine::Sprite::createWithSpriteFrameName("bar_dna_signup.png");
  backButton_ = frameButton("btn_back_off.png", "btn_back_on.png");
  if (!baseLayer_ || !background || !bar || !backButton_) return false;
  baseLayer_->setContentSize(visible);
  // Stays hidden behind the opening until showCamera, or setSceneType for a retake, reveals it.
  baseLayer_->setVisible(false);
  addChild(baseLayer_);
  background->setPosition(visibleCentre());
  baseLayer_->addChild(background);
  bar->setAnchorPoint(engine::Vec2(0, 1));
  bar->setPosition(origin.x, origin.y + visible.height);
  baseLayer_->addChild(bar);
  backButton_->setPosition(kBackButtonInset + backButton_->getContentSize().width / 2,
                           bar->getContentSize().height / 2);
  backButton_->addTargetWithActionForControlEvents(
      [this](engine::Ref*, engine::ControlButton::ControlEvent) { onTapBackButton(); },
      engine::ControlButton::kTouchUpInside);
  // Enabled once the first detection or a failed photo has been reported.
  backButton_->setEnabled(false);
  bar->addChild(backButton_);

  job_ = std::make_shared<Job>();
  job_->mub = std::make_unique<VlMub>();
  resourcePath_ = PlatformUtils::getResourceFilePath();
  job_->mub->Init((resourcePath_ + "res").c_str(), (resourcePath_ + "comparts").c_str(), false);
  return true;
}

void CameraScene::onEnter() {
  Layer::onEnter();
  PlatformUtils::keepScreenOn(true);
}

void CameraScene::onExit() {
  PlatformUtils::keepScreenOn(false);
  Layer::onExit();
}

CameraScene::CameraSceneState CameraScene::getCameraSceneState() const {
  // Pairs with the release stores: whoever sees the worker's new state here also sees what the
  // worker wrote before it. Needs the job, so it must not be called before init() has made it.
  return static_cast<CameraSceneState>(job_->state.load(std::memory_order_acquire));
}

void CameraScene::setCameraSceneState(CameraSceneState state) {
  job_->state.store(state, std::memory_order_release);
}

CameraPopup* CameraScene::getPopup() const {
  // Searches the children instead of keeping a pointer, because the pop-up closes itself and a
  // stored pointer would dangle.
  for (engine::Node* child : baseLayer_->getChildren()) {
    if (auto* popup = dynamic_cast<CameraPopup*>(child)) return popup;
  }
  return nullptr;
}

// --- entry -----------------------------------------------------------------

void CameraScene::setSceneType(int type) {
  sceneType_ = type;
  if (type == kSceneRetake) {
    baseLayer_->setVisible(true);
    showCameraView();
    return;
  }
  // Registration shows the opening first; any other value leaves the base layer hidden.
  if (type != kSceneRegistration) return;
  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kOpeningFrames);
  openingLayer_ = engine::Layer::create();
  openingLayer_->setContentSize(engine::Director::getInstance()->getVisibleSize());
  addChild(openingLayer_);
  const engine::Vec2 centre = visibleCentre();
  if (engine::Sprite* background = engine::Sprite::createWithSpriteFrameName("bg_opening.png")) {
    background->setPosition(centre);
    openingLayer_->addChild(background);
  }
  for (int n = 1; n <= kOpeningTexts; ++n) {
    engine::Sprite* text = engine::Sprite::createWithSpriteFrameName(frameName("txt_opening_%d.png", n));
    if (!text) continue;
    text->setOpacity(0);
    text->setPosition(centre.x, centre.y + kOpeningTextY[n - 1]);
    openingLayer_->addChild(text);
    // The texts start at 0, 2 and 4 seconds and fade for 2 seconds each, so the callback after the
    // last one brings the camera button at about 6 seconds.
    std::vector<engine::FiniteTimeAction*> steps = {engine::DelayTime::create(kOpeningTextSpacing * (n - 1)),
                                                    engine::FadeIn::create(kOpeningFadeSeconds)};
    if (n == kOpeningTexts) steps.push_back(engine::CallFunc::create([this] { addCameraButton(); }));
    text->runAction(engine::Sequence::create(steps));
  }
}

void CameraScene::addCameraButton() {
  if (!openingLayer_) return;
  engine::ControlButton* button = frameButton("btn_opening_off.png", "btn_opening_on.png");
  if (!button) return;
  const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
  button->setPosition(visible.width / 2, button->getContentSize().height + kCameraButtonBottom);
  button->addTargetWithActionForControlEvents(
      [this](engine::Ref* sender, engine::ControlButton::ControlEvent) { showCamera(sender); },
      engine::ControlButton::kTouchUpInside);
  openingLayer_->addChild(button);
}

void CameraScene::showCamera(engine::Ref* sender) {
  SoundManager::getInstance()->playSeTap();
  // Disabled at once against a second tap. The sender is a child of the opening layer, so it must
  // not be used after the layer is removed below.
  static_cast<engine::ControlButton*>(sender)->setEnabled(false);
  if (openingLayer_) openingLayer_->removeFromParent();
  openingLayer_ = nullptr;
  showCameraView();
  baseLayer_->setVisible(true);
}

void CameraScene::showCameraView() { cameraAccess_->showCameraView(); }

// --- leaving ---------------------------------------------------------------

void CameraScene::onTapBackButton() {
  // The host's back button arrives in any state: the scene stays while it
  // works, so no worker is left without its scene.
  if (busy_ || leaving_) {
    android_log_print(ANDROID_LOG_INFO, kTag, "back ignored while the capture works");
    return;
  }
  if (engine::Scene* main = HelloWorld::scene()) {
    // Set once the main scene exists; if it could not be built, the player can try again.
    leaving_ = true;
    engine::Director::getInstance()->replaceScene(main);
  }
}

void CameraScene::editEnd() {
  // The caches are emptied before onTapBackButton builds the main scene, so the frames that scene
  // loads are not thrown away.
  engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
  engine::purgeCachedData();
  onTapBackButton();
}

// --- the photo and its detection ---------------------------------------------

void CameraScene::sendPictureData(unsigned char* rgb, float width, float height) {
  // After a result the state leaves kStateCamera, and the retake button must set it back before
  // another photo is taken.
  if (busy_ || leaving_ || getCameraSceneState() != kStateCamera || getPopup()) {
    android_log_print(ANDROID_LOG_WARN, kTag, "photo ignored: the capture is not waiting for one");
    // The buffer belongs to this method, so a refused photo has to be freed here.
    std::free(rgb);
    return;
  }
  addLoadingLayer(kDetectFrames);
  auto photo = std::make_unique<VlMub::Img>(static_cast<int>(width), static_cast<int>(height), rgb);
  // No worker runs now: the facade takes the new photo before the old one goes.
  job_->mub->SetImage(*photo);
  job_->photo = std::move(photo);
  startDetection();
}

void CameraScene::failurePictureData() {
  if (busy_ || leaving_ || getCameraSceneState() != kStateCamera || getPopup()) return;
  // Set before showPopup, which chooses the pop-up by the state.
  setCameraSceneState(kStateError);
  backButton_->setEnabled(true);
  showPopup();
}

void CameraScene::startDetection() {
  // The state is still kStateCamera while detection runs, so busy_ is what keeps a second photo
  // out. The poll is scheduled before the worker starts; if the start fails, the error state is
  // picked up by the same poll and ends in the retake pop-up.
  busy_ = true;
  schedule([this](float dt) { joinDetectFace(dt); }, kJoinDetectKey);
  backButton_->setEnabled(false);
  startWorker(&CameraScene::detectWorker);
}

bool CameraScene::startWorker(void (*work)(Job& job, int templateIndex, const std::string& resourcePath)) {
  // The worker gets copies and a share of the job, not the scene itself, which may be destroyed
  // while it runs.
  std::shared_ptr<Job> job = job_;
  const int templateIndex = templateIndex_;
  const std::string resourcePath = resourcePath_;
  // mutable lets the lambda move its share of the job into the posted task, leaving none behind on
  // the worker thread.
  const bool started = capture_worker::start([job, work, templateIndex, resourcePath]() mutable {
    work(*job, templateIndex, resourcePath);
    // The worker's hold on the job ends on the main thread, where the
    // facade's GL objects may be released.
    engine::MainQueue::getInstance()->post([held = std::move(job)] {});
  });
  if (!started) setCameraSceneState(kStateError);
  return started;
}

void CameraScene::detectWorker(Job& job, int, const std::string&) {
  const int result = job.mub->Detect();
  // Detect() reports a face with 0; any other result counts as an error. This store must stay
  // last, because the main thread may use the facade as soon as it sees the new state.
  job.state.store(result == 0 ? kStateFaceFound : kStateError, std::memory_order_release);
}

void CameraScene::joinDetectFace(float) {
  const CameraSceneState state = getCameraSceneState();
  // Still kStateCamera means the worker has not reported, so the poll waits for another frame.
  if (state != kStateFaceFound && state != kStateError) return;
  // Stopped first, so one result brings one pop-up. busy_ is cleared before the pop-up appears,
  // since its buttons are ignored while it is set.
  unschedule(kJoinDetectKey);
  busy_ = false;
  backButton_->setEnabled(true);
  removeLoadingLayer();
  showPopup();
}

void CameraScene::showPopup() {
  const CameraSceneState state = getCameraSceneState();
  // The retake pop-up is the default, which covers the error state.
  CameraPopup::PopupType type = CameraPopup::kPopupNg;
  if (state == kStateFaceFound) type = CameraPopup::kPopupOk;
  if (state == kStateComplete) type = CameraPopup::kPopupDone;
  if (CameraPopup* popup = CameraPopup::createWithPopupType(type)) {
    popup->setDelegate(this);
    baseLayer_->addChild(popup);
  }
  // Comes after the pop-up is created and added, because it deletes the photo file the pop-up may
  // still have to read.
  if (state == kStateComplete) keepFacePicture();
}

// The photo the host left, kept as the status tab's picture.
void CameraScene::keepFacePicture() {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  engine::Image photo;
  std::string error;
  if (engine::readPngFile(kPhotoFile, &photo, &error)) {
    engine::Image rgb;
    rgb.width = photo.width;
    rgb.height = photo.height;
    rgb.channels = 3;
    rgb.pixels.resize(static_cast<size_t>(rgb.rowBytes()) * static_cast<size_t>(rgb.height));
    const size_t pixels = static_cast<size_t>(photo.width) * static_cast<size_t>(photo.height);
    for (size_t i = 0; i < pixels; ++i) {
      // Copies the first three channels and drops the rest: with four channels, pixel 2 moves from
      // bytes 8 to 10 to bytes 6 to 8. Rows are taken as packed without padding.
      for (int c = 0; c < 3; ++c) rgb.pixels[i * 3 + c] = photo.pixels[i * photo.channels + c];
    }
    if (!engine::writePngFile(files->getWritablePath() + kFacePictureFile, rgb, &error)) {
      android_log_print(ANDROID_LOG_ERROR, kTag, "%s: %s", kFacePictureFile, error.c_str());
    }
  } else {
    android_log_print(ANDROID_LOG_ERROR, kTag, "%s: %s", kPhotoFile, error.c_str());
  }
  // Reached on success and failure alike, so the temporary photo goes in either case; an empty
  // path means it was not found.
  const std::string temporary = files->fullPathForFilename(kPhotoFile);
  if (!temporary.empty()) engine::FileUtils::removeFile(temporary);
}

void CameraScene::onTapPopupButton(CameraPopup::ButtonType button) {
  const CameraSceneState state = getCameraSceneState();
  // In these states no result is waiting for an answer, so a late tap changes nothing.
  if (busy_ || leaving_ || state == kStateCamera || state == kStateSynthesising) return;
  switch (button) {
    case CameraPopup::kButtonRetake:
      // Reset before the view is requested, since a photo is refused in any other state. The
      // template index returns to 0 so that the next synthesis does not continue from an earlier
      // run.
      setCameraSceneState(kStateCamera);
      templateIndex_ = 0;
      showCameraView();
      break;
    case CameraPopup::kButtonOk:
      // After an error there is no detected face to build models from.
      if (state != kStateFaceFound) return;
      startSynthesis();
      break;
    case CameraPopup::kButtonDone:
      if (state == kStateComplete) editEnd();
      break;
  }
}
