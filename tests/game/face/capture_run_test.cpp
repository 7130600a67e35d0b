// The face road end to end, headless, as the desktop runner drives the
// game: the main scene at the tutorial's first registration, the tap in the
// room, the intro, the camera button, the photo delivered by the host's
// camera stand-in through the picture native as a bitmap, detection, the
// confirmation, 26 syntheses with 48 rendered frames on the real kit, the
// five composed pictures with their descriptions, the analytics event and
// the tutorial step; then the playfield's creatures, the gates and the
// splash with the composed pictures. Screenshots of each step go to the
// build's screenshots/capture folder.
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/synth/vl_synth.h"
#include "game/face/camera_scene.h"
#include "game/face/character_templates.h"
#include "game/face/kit_resources.h"
#include "game/scenes/game_application.h"
#include "host/desktop/game_host_application.h"
#include "game/scenes/gate_sprite.h"
#include "game/scenes/hello_world.h"
#include "game/scenes/home_layer.h"
#include "game/scenes/splash_scene.h"
#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/user_data.h"
#include "game/state/tutorial_info.h"
#include "host/desktop/config_server.h"
#include "host/desktop/host_services.h"
#include "host/desktop/screenshot.h"
#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/engine/control_button.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"
#include "platform/engine/scene.h"
#include "platform/engine/user_default.h"
#include "platform/gl/headless_context.h"
#include "tests/game/face/stand_in_analysis.h"
#include "tests/support/jvm_harness.h"
#include "tests/support/temp_dir.h"

namespace face_test {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string fromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : ".";
}

template <typename T>
T* find(engine::Node* node) {
  if (!node) return nullptr;
  if (auto* hit = dynamic_cast<T*>(node)) return hit;
  for (engine::Node* child : node->getChildren()) {
    if (T* hit = find<T>(child)) return hit;
  }
  return nullptr;
}

template <typename T>
T* topLayer() {
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  if (!scene || scene->getChildren().empty()) return nullptr;
  return dynamic_cast<T*>(scene->getChildren().front());
}

void setHostResourcePath(JNIEnv*, const std::string& path) {
  android_host::JniMethodInfo info;
  ASSERT_TRUE(android_host::JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, "setResourcePath",
                                                           "(Ljava/lang/String;)V"));
  jstring text = android_host::JniHelper::newString(info.env, path.c_str());
  info.env->CallStaticVoidMethod(info.classID, info.methodID, text);
  android_host::JniHelper::clearException(info.env);
  info.env->DeleteLocalRef(text);
  info.env->DeleteLocalRef(info.classID);
}

class CaptureRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = testing_support::jniEnv();
    engine::UserDefault::setDatabasePath(writable_.path() + "UserDefault.sqlite");
    // A player whose tutorial is at the first face registration.
    engine::UserDefault::getInstance()->setDoubleForKey("tutorialStep", 1);
    engine::UserDefault::getInstance()->flush();
    shots_ = fromEnv("QD_BINARY_DIR") + "/screenshots/capture/";
    ASSERT_TRUE(engine::FileUtils::createDirectories(shots_));
    std::string error;
    server_ = desktop::ConfigServer::start(fromEnv("QD_SOURCE_DIR") + "/assets/config/init_v2.json", &error);
    ASSERT_NE(server_, nullptr) << error;
    context_ = gl::HeadlessContext::create(kWidth, kHeight, &error);
    ASSERT_NE(context_, nullptr) << error;
    setHostResourcePath(env_, packaged());
    // A director that ticks (one ended by an earlier test runs nothing), with
    // an empty scene as before the first surface.
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    engine::Director::getInstance()->mainLoop(0);
  }
  void TearDown() override {
    StandInAnalysis::remove();
    // The next test starts the game afresh.
    engine::Director::getInstance()->end();
    GameApplication::destroyInstance();
    GameData::destroyInstance();
    UserData::destroyInstance();
    InitData::destroyInstance();
    engine::UserDefault::destroyInstance();
  }

  static std::string packaged() { return fromEnv("QD_BINARY_DIR") + "/packaged/"; }

  void shot(const std::string& name) {
    std::string error;
    EXPECT_TRUE(desktop::writeScreenshot(kWidth, kHeight, shots_ + name, &error)) << error;
  }
  void tap(desktop::GameHostApplication& app, const engine::Node* node) {
    const engine::Size& s = node->getContentSize();
    const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
    const float scale = engine::Director::getInstance()->getFrameScale();
    app.touch(engine::TouchPhase::Began, 0, at.x * scale, kHeight - at.y * scale);
    app.touch(engine::TouchPhase::Ended, 0, at.x * scale, kHeight - at.y * scale);
  }

  // Runs the game from the start through one registration with the photo.
  void registerFace(const std::string& photo) {
    desktop::GameHostApplication app(desktop::RunnerContext{server_->baseUrl(), writable_.path(), packaged()});
    desktop::HostServices host(desktop::DialogAnswers{nullptr, false, photo});
    app.surfaceCreated(kWidth, kHeight, true);
    enum class Phase { Main, Intro, Photo, Building, Done, Back, Finished } phase = Phase::Main;
    int phaseFrames = 0;
    bool buildingShot = false;
    int popupFrames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    Clock::time_point phaseStart = Clock::now();
    auto next = [&](Phase p) {
      std::printf("phase %d: %d frames, %.2f s\n", static_cast<int>(phase), phaseFrames, seconds(phaseStart));
      phase = p;
      phaseFrames = 0;
      phaseStart = Clock::now();
    };
    while (phase != Phase::Finished && !app.finished()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "stuck in phase " << static_cast<int>(phase);
      app.frame(1.f / 60);
      for (const desktop::HostCall& call : testing_support::takeHostCalls()) {
        calls_.push_back(call);
        host.handle(env_, call);
      }
      ++phaseFrames;
      CameraScene* capture = topLayer<CameraScene>();
      // While a worker runs, frames come at the display's pace, as on the
      // phone, rather than as fast as the loop can turn.
      if (capture && capture->isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(16));
      switch (phase) {
        case Phase::Main:
          if (HelloWorld* main = topLayer<HelloWorld>(); main && phaseFrames > 120) {
            HomeLayer* home = find<HomeLayer>(main);
            ASSERT_NE(home, nullptr);
            ASSERT_NE(home->getStepOneTarget(), nullptr) << "no step-1 picture in the room";
            shot("1_main_step1.png");
            tap(app, home->getStepOneTarget());
            next(Phase::Intro);
          }
          break;
        case Phase::Intro:
          if (capture && capture->getOpeningLayer()) {
            if (auto* button = find<engine::ControlButton>(capture->getOpeningLayer())) {
              shot("2_intro.png");
              tap(app, button);
              next(Phase::Photo);
            }
          }
          break;
        case Phase::Photo:
          if (capture && capture->getPopup()) {
            if (capture->getPopup()->getPopupType() != CameraPopup::kPopupOk) {
              shot("3_no_face.png");
              FAIL() << "the photo's face was not found";
            }
            if (++popupFrames < 60) break;  // the pop-up drops in
            shot("3_face_found.png");
            tap(app, capture->getPopup()->getView()->getChildByTag(CameraPopup::kButtonOk));
            next(Phase::Building);
          }
          break;
        case Phase::Building:
          if (capture && !buildingShot && capture->getTemplateIndex() >= 8) {
            shot("4_building.png");
            buildingShot = true;
          }
          if (capture && capture->getPopup() && !capture->isBusy()) {
            if (phaseFrames < 2) break;
            ASSERT_EQ(capture->getPopup()->getPopupType(), CameraPopup::kPopupDone) << "the run failed";
            next(Phase::Done);
          }
          break;
        case Phase::Done:
          if (phaseFrames == 60) {
            shot("5_done.png");
            tap(app, capture->getPopup()->getView()->getChildByTag(CameraPopup::kButtonDone));
            next(Phase::Back);
          }
          break;
        case Phase::Back:
          if (topLayer<HelloWorld>() && phaseFrames > 150) {
            shot("6_playfield.png");
            next(Phase::Finished);
          }
          break;
        case Phase::Finished:
          break;
      }
    }
    ASSERT_EQ(phase, Phase::Finished);
    showGatesAndSplash(app);
    app.end();
  }

  // The composed gates of levels 3 to 5 and the splash as the next start shows it.
  void showGatesAndSplash(desktop::GameHostApplication& app) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* gates = engine::Scene::create();
    const engine::Size visible = director->getVisibleSize();
    for (int level = 3; level <= 5; ++level) {
      Gate* gate = Gate::create();
      ASSERT_NE(gate, nullptr);
      gate->setLevel(level);
      gate->setPosition(visible.width / 2 - 160, visible.height * (level - 2) / 4.f - 150);
      gates->addChild(gate);
    }
    director->replaceScene(gates);
    for (int i = 0; i < 3; ++i) app.frame(1.f / 60);
    shot("7_gates.png");
    director->replaceScene(SplashScene::create());
    for (int i = 0; i < 3; ++i) app.frame(1.f / 60);
    shot("8_splash.png");
  }

  void checkRegistration();
  bool writableHas(const std::string& name) const {
    return engine::FileUtils::getInstance()->isFileExist(writable_.path() + name);
  }

  JNIEnv* env_ = nullptr;
  testing_support::TempDir writable_;
  testing_support::TempDir stills_;
  std::unique_ptr<desktop::ConfigServer> server_;
  std::unique_ptr<gl::HeadlessContext> context_;
  std::string shots_;
  std::vector<desktop::HostCall> calls_;
};

// What one registration leaves: every frame, the five pictures and four
// descriptions, the status tab's photo, one analytics event, the next step.
void CaptureRunTest::checkRegistration() {
  int frames = 0;
  for (int t = 0; t < kTemplateCount; ++t) {
    for (int k = 1; k <= kTemplateFrames[t].count; ++k) {
      frames += writableHas(std::string(kNarikiriTemplates[t]) + "_" + std::to_string(k) + ".png");
    }
  }
  EXPECT_EQ(frames, 48);
  // A few frames beside the screenshots: eyes closed, an expression, the
  // beard and the contact lens.
  for (const char* name : {"splash_1.png", "main_2.png", "seisan05_umigame_1.png", "seisan01_mub_blue_1.png"}) {
    std::string bytes;
    if (engine::FileUtils::getInstance()->readFile(writable_.path() + name, &bytes)) {
      EXPECT_TRUE(engine::FileUtils::writeFileAtomically(shots_ + "frame_" + name, bytes));
    }
  }
  for (const char* sheet : {"character", "splash", "gate3", "gate4", "gate5"}) {
    EXPECT_TRUE(writableHas(std::string("compose_") + sheet + ".png")) << sheet;
    EXPECT_EQ(writableHas(std::string("compose_") + sheet + ".plist"), std::string(sheet) != "splash") << sheet;
  }
  EXPECT_TRUE(writableHas("face.png"));
  EXPECT_FALSE(writableHas("temp_face.png"));
  int events = 0;
  for (const desktop::HostCall& call : calls_) {
    events += call.size() >= 3 && call[0] == "sendTracker" && call[1] == "camera" && call[2] == "complete";
  }
  EXPECT_EQ(events, 1);
  EXPECT_EQ(GameData::getInstance()->getTutorialInfo()->getStep(), 2);
}

TEST_F(CaptureRunTest, ARegistrationPutsTheDrawnFaceOnTheGamesPictures) {
  // The analysis is the templates' stand-in for the drawn face it describes;
  // synthesis, rendering and composition are the real kit's.
  StandInAnalysis::install();
  engine::Image photo;
  photo.width = photo.height = velmora::templates::kSyntheticSide;
  photo.channels = 3;
  photo.pixels = StandInAnalysis::photo();
  std::string error;
  const std::string photoPath = stills_.path() + "stand_in_face.png";
  ASSERT_TRUE(engine::writePngFile(photoPath, photo, &error)) << error;
  shots_ += "drawn_";
  registerFace(photoPath);
  checkRegistration();
}

// The committed photo through the whole kit, the trained analysis included;
// it runs once the packaged kit is complete.
TEST_F(CaptureRunTest, ARegistrationPutsThePhotosFaceOnTheGamesPictures) {
  const std::vector<std::string> missing = checkFaceKit(packaged());
  if (!missing.empty()) GTEST_SKIP() << "the packaged face kit lacks " << missing.front();
  shots_ += "photo_";
  registerFace(fromEnv("QD_SOURCE_DIR") + "/tests/fixtures/faces/astronaut.png");
  checkRegistration();
}

}  // namespace
}  // namespace face_test
