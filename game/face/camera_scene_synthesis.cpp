// The capture scene's model building: one synthesis worker per template,
// the frames of each model rendered on the GL thread, and the end of the
// run (composition, event, tutorial or retake) or its failure.
#include <cstdio>

#include "game/face/camera_scene.h"
#include "game/face/camera_scene_job.h"
#include "game/face/capture_worker.h"
#include "game/face/character_templates.h"
#include "game/face/file_commit.h"
#include "game/face/rgba_png.h"
#include "game/host/analytics_helper.h"
#include "game/state/game_data.h"
#include "game/state/photo_retake_info.h"
#include "game/state/text_util.h"
#include "game/state/tutorial_info.h"
#include "platform/android/log.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/renderer.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

const char kTag[] = "CameraScene";
constexpr const char* kComposeFrames = "picture_compose.plist";
constexpr const char* kSynthFrames = "anime_signup_%d.png";
constexpr const char* kJoinCreateKey = "joinCreateImage";
constexpr float kTipFadeSeconds = 0.2f;

// Both t and k count from 0 while the file names count from 1: t = 0, k = 0 gives "splash_1.png".
std::string frameFileName(int t, int k) {
  char name[128];
  std::snprintf(name, sizeof name, "%s_%d.png", kNarikiriTemplates[t], k + 1);
  return name;
}

// One rendered picture as an RGBA PNG in the writable directory.
bool writeFrame(const VlMub::MubImg& picture, const std::string& name) {
  std::string error;
  const std::string path = engine::FileUtils::getInstance()->getWritablePath() + name;
  if (writeRgbaPng(path, picture.width, picture.height, picture.pixels, &error)) return true;
  android_log_print(ANDROID_LOG_ERROR, kTag, "%s: %s", name.c_str(), error.c_str());
  return false;
}

}  // namespace

// The order matters: addLoadingLayer reads the state to decide on the bar and tips, and shows the
// tip at tipsShown_, so both are set before it. The worker starts last.
void CameraScene::startSynthesis() {
  setCameraSceneState(kStateSynthesising);
  busy_ = true;
  templateIndex_ = 0;
  tipsShown_ = 0;
  addLoadingLayer(kSynthFrames);
  schedule([this](float dt) { joinCreateImage(dt); }, kJoinCreateKey);
  backButton_->setEnabled(false);
  startWorker(&CameraScene::synthWorker);
}

// The template's paths, then its model. A template whose files are missing
// fails the run rather than building on the previous template.
void CameraScene::synthWorker(Job& job, int t, const std::string& resourcePath) {
  const std::string dir = resourcePath + "narikiri/" + kNarikiriTemplates[t];
  int result = job.mub->SetTemplate((dir + "/face.mko").c_str());
  if (result == 0) result = job.mub->SetExpression((dir + "/faceanim.txt").c_str());
  if (result == 0) result = job.mub->Synth();
  // Stored last and with release order, so a thread that reads this value with acquire order also
  // sees the model the calls above left in mub.
  job.state.store(result == 0 ? kStateSynthesised : kStateError, std::memory_order_release);
}

// The scheduled poll that takes turns with the worker. While the state is kStateSynthesising the
// worker uses mub and this does nothing; on kStateSynthesised the worker is done and the frames
// are rendered here. One template is therefore in progress at a time.
void CameraScene::joinCreateImage(float) {
  switch (getCameraSceneState()) {
    case kStateSynthesised: {
      const int t = templateIndex_;
      if (!renderTemplate(t)) {
        setCameraSceneState(kStateError);
        failRun();
        return;
      }
      templateIndex_ = t + 1;
      advanceProgress(t + 1);
      if (templateIndex_ < kTemplateCount) {
        // The state is reset before the worker starts. The other way round, a quick worker's
        // result could be overwritten and the poll would wait for ever.
        setCameraSceneState(kStateSynthesising);
        startWorker(&CameraScene::synthWorker);
      } else {
        setCameraSceneState(kStateComplete);  // the next frame finishes
      }
      return;
    }
    case kStateComplete:
      finishRun();
      return;
    case kStateError:
      failRun();
      return;
    default:
      return;
  }
}

// Renders the frames of template t from the model the worker has just built, writing each to its
// own file. It stops at the first failure and returns false; files already written are left in
// place.
bool CameraScene::renderTemplate(int t) {
  const TemplateFrames& frames = kTemplateFrames[t];
  // The neck rotation belongs to the template, so it is set once, while the fields below change
  // with each frame.
  for (int axis = 0; axis < 3; ++axis) renderParams_.neckRotation[axis] = kTemplateRenderParams[t][axis];
  bool rendered = true;
  VlMub& mub = *job_->mub;
  for (int k = 0; k < frames.count && rendered; ++k) {
    const TemplateFrame& frame = frames.frames[k];
    renderParams_.expression = frame.expression;
    renderParams_.eyeCloseSide0 = frame.eyeCloseSide0;
    renderParams_.eyeCloseSide1 = frame.eyeCloseSide1;
    renderParams_.lens = frame.lens;
    // An empty item name turns the item off and leaves the item path alone. For reze_wa2, frames 1
    // and 2 give 0, while frame 3 gives 1 and sets the path ending in "reze_wa2/higel".
    renderParams_.item = frame.item[0] != '\0' ? 1 : 0;
    if (renderParams_.item) {
      const std::string itemPath = resourcePath_ + "narikiri/" + kNarikiriTemplates[t] + "/" + frame.item;
      android_log_print(ANDROID_LOG_INFO, kTag, "pathItem %s", itemPath.c_str());
      if (mub.SetItemPath(itemPath.c_str()) != 0) {
        rendered = false;
        break;
      }
    }
    mub.SetParameter(renderParams_);
    VlMub::MubImg picture;
    const int result = mub.Render(picture);
    if (result != 0) {
      android_log_print(ANDROID_LOG_ERROR, kTag, "render of %s failed: %d", frameFileName(t, k).c_str(), result);
      rendered = false;
    } else if (!picture.pixels || !writeFrame(picture, frameFileName(t, k))) {
      rendered = false;
    }
  }
  // The face renderer used GL state of its own.
  if (engine::Renderer* renderer = engine::Renderer::current()) renderer->resetGLStateCache();
  return rendered;
}

void CameraScene::advanceProgress(int done) {
  if (progressBar_ && progressBar_->getParent() && progressBar_->getContentSize().width > 0) {
    // The scale at which the bar is as wide as its frame. With a frame of 400 and a bar of 10,
    // full is 40, and 13 of 26 templates give a scale of 20.
    const float full = progressBar_->getParent()->getContentSize().width / progressBar_->getContentSize().width;
    progressBar_->setScaleX(full * static_cast<float>(done) / kTemplateCount);
  }
  // Spreads the ten tips over the 26 templates. The first is shown at the start, so tipsShown_ is
  // 1: after 2 templates 0.77 is too low, after 3 the value 1.15 brings the second tip. After 26
  // the value is 10, which does not exceed ten shown tips.
  if (tipsLabel_ && 10.0f * static_cast<float>(done) / kTemplateCount > static_cast<float>(tipsShown_)) {
    // The text is swapped once the label has faded out, and the zero-length fade then makes it
    // visible again at once.
    tipsLabel_->runAction(engine::Sequence::create({engine::FadeOut::create(kTipFadeSeconds),
                                                    engine::CallFunc::create([this] { changeTips(); }),
                                                    engine::FadeTo::create(0, 255)}));
  }
}

// Composes all sheets into one commit, so the old pictures are replaced only after every sheet has
// succeeded. The recovery has to come before any staging, because it deletes whatever temporary
// files it finds in the directory.
bool CameraScene::createComposeImages() {
  const std::string dir = engine::FileUtils::getInstance()->getWritablePath();
  FileCommit::recover(dir);
  FileCommit commit(dir);
  for (int sheet = 0; sheet < kSheetTypeCount; ++sheet) {
    const ComposeSheet& spec = composeSheetFor(static_cast<SheetType>(sheet));
    forgetFrameTextures(spec);
    std::string error;
    if (!composeSheet(spec, &commit, &error)) {
      android_log_print(ANDROID_LOG_ERROR, kTag, "composing %s: %s", spec.name, error.c_str());
      // Leaving here destroys commit, which removes the sheets staged so far.
      return false;
    }
  }
  return commit.commit();
}

// Composition comes first: if it fails, the run ends through failRun with no completion event sent
// and neither the tutorial nor the retake moved on.
void CameraScene::finishRun() {
  if (!createComposeImages()) {
    setCameraSceneState(kStateError);
    failRun();
    return;
  }
  std::string label;
  TextUtil::formatYYYYMMDD(label, GameData::getInstance()->getDayMouseBornFirst());
  AnalyticsHelper::sendTracker("camera", "complete", label.c_str(), 0);
  // The state stays kStateComplete, so a poll left running would finish the run again.
  unschedule(kJoinCreateKey);
  removeLoadingLayer();
  busy_ = false;
  if (sceneType_ == kSceneRetake) {
    GameData::getInstance()->getPhotoRetakeInfo()->retakeEnd();
  } else {
    GameData::getInstance()->getTutorialInfo()->nextStep();
  }
  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kComposeFrames);
  showPopup();
}

// A synthesis, render, frame or composition failure: the frames written so
// far stay, the old pictures stay, and the player can retake.
void CameraScene::failRun() {
  // The state stays kStateError, so without this the poll would come back here and show the popup
  // again.
  unschedule(kJoinCreateKey);
  removeLoadingLayer();
  busy_ = false;
  // Undoes the disabling done in startSynthesis.
  backButton_->setEnabled(true);
  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kComposeFrames);
  showPopup();
}
