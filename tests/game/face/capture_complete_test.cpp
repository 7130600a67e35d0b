// Complete runs over the stub kit with the real composition, headless: the
// retake's end, the pictures and descriptions written, a second run
// overwriting every one of them, and the status tab's route into the scene
// (the tutorial's way in runs in capture_run_test.cpp).
#include <string>

#include "game/face/capture_routes.h"
#include "game/scenes/home_layer.h"
#include "game/state/photo_retake_info.h"
#include "game/ui/scene_routes.h"
#include "platform/engine/renderer.h"
#include "platform/gl/headless_context.h"
#include "tests/game/face/capture_fixture.h"

namespace face_test {
namespace {

// Drives whole captures with a GL context present, so the composition succeeds and a run ends in
// the done pop-up. The suite shares one context and renderer, while the scene, script and game
// state are set up for each test by the base fixture. The overwrite test keeps the bytes left by a
// first retake in memory and compares them, in the order of this list, with what a second retake
// leaves on disk. The route test builds no pictures and only checks which scene the director ends
// up running.
constexpr const char* kComposed[] = {"compose_character.png", "compose_splash.png", "compose_gate3.png",
                                     "compose_gate4.png",     "compose_gate5.png",  "compose_character.plist",
                                     "compose_gate3.plist",   "compose_gate4.plist", "compose_gate5.plist"};

class CaptureCompleteTest : public CaptureTest {
 protected:
  // The renderer is created after the context and deleted before it. A failed assertion returns
  // early and leaves the later pointer null, which the teardown can still delete.
  static void SetUpTestSuite() {
    std::string error;
    context_ = gl::HeadlessContext::create(64, 64, &error).release();
    ASSERT_NE(context_, nullptr) << error;
    renderer_ = engine::Renderer::create(&error).release();
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete context_;
  }

  // The result of readFile is dropped, so a file that cannot be read shows up as an empty string,
  // which the tests take to mean that it is not there.
  std::string read(const std::string& name) {
    std::string bytes;
    engine::FileUtils::getInstance()->readFile(engine::FileUtils::getInstance()->getWritablePath() + name, &bytes);
    return bytes;
  }
  // One retake from the photo to the done pop-up.
  void run(CameraScene* scene) {
    detect(scene);
    tapPopup(scene, CameraPopup::kButtonOk);
    // This counts on the tap having removed the detection's pop-up; if it were still up, the wait
    // would return at once and the type check would see the wrong one.
    ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
    ASSERT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupDone);
  }

  static gl::HeadlessContext* context_;
  static engine::Renderer* renderer_;
};

gl::HeadlessContext* CaptureCompleteTest::context_ = nullptr;
engine::Renderer* CaptureCompleteTest::renderer_ = nullptr;

TEST_F(CaptureCompleteTest, ARetakeEndsTheRetakeAndASecondRunOverwritesEveryFile) {
  user()->setRetakeEnable(true);
  engine::Image photo;
  photo.width = 4;
  photo.height = 2;
  photo.channels = 4;
  photo.pixels.assign(4 * 2 * 4, 200);
  std::string error;
  ASSERT_TRUE(engine::writePngFile(engine::FileUtils::getInstance()->getWritablePath() + "temp_face.png", photo, &error));
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  run(scene);
  EXPECT_FALSE(user()->getRetakeEnable());
  EXPECT_NE(read("face.png"), "");
  EXPECT_EQ(read("temp_face.png"), "");
  std::vector<std::string> first;
  for (const char* name : kComposed) {
    first.push_back(read(name));
    EXPECT_NE(first.back(), "") << name;
  }
  const std::string frame = read("main_1.png");

  // Another photo: the stub draws other colours for a later run.
  tapPopup(scene, CameraPopup::kButtonDone);
  tick(2);
  scene = startScene(CameraScene::kSceneRetake);
  script->reset();
  // Set after the reset, which could otherwise undo it. Starting the count at 100 keeps the second
  // run's colours apart from the first's, so unchanged picture bytes mean a file was not
  // rewritten.
  script->synths = 100;
  run(scene);
  EXPECT_NE(read("main_1.png"), frame);
  for (size_t i = 0; i < first.size(); ++i) {
    const bool picture = std::string(kComposed[i]).find(".png") != std::string::npos;
    if (picture) {
      EXPECT_NE(read(kComposed[i]), first[i]) << kComposed[i] << " was not written again";
    } else {
      EXPECT_EQ(read(kComposed[i]), first[i]) << kComposed[i];  // the same packaged frames
    }
  }
}

TEST_F(CaptureCompleteTest, TheStatusTabsRetakeRouteLeadsIntoARetakeScene) {
  capture_routes::install();
  director()->runWithScene(engine::Scene::create());
  tick();
  ASSERT_TRUE(SceneRoutes::goToRetake());
  tick(2);
  engine::Scene* running = director()->getRunningScene();
  ASSERT_TRUE(running && !running->getChildren().empty());
  auto* retake = dynamic_cast<CameraScene*>(running->getChildren().back());
  ASSERT_NE(retake, nullptr);
  EXPECT_EQ(retake->getSceneType(), CameraScene::kSceneRetake);
  // These factories outlive the test, so they are cleared for the tests that follow.
  HomeLayer::setCameraSceneFactory(nullptr);
  SceneRoutes::setRetakeScene(nullptr);
}

}  // namespace
}  // namespace face_test
