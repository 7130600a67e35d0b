// The game as the desktop runner drives it, headless on the EGL context:
// from a fresh writable directory through the splash and the prologue to
// the main scene, with the packaged configuration served on loopback and
// a screenshot of each scene under the build's screenshots/scenes folder.
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/scenes/game_application.h"
#include "host/desktop/game_host_application.h"
#include "game/scenes/hello_world.h"
#include "game/scenes/prologue_scene.h"
#include "game/scenes/splash_scene.h"
#include "game/state/game_data.h"
#include "host/desktop/config_server.h"
#include "host/desktop/host_services.h"
#include "host/desktop/screenshot.h"
#include "platform/engine/control_button.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/scene.h"
#include "platform/engine/user_default.h"
#include "platform/gl/headless_context.h"
#include "tests/support/jvm_harness.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the application frame by frame in a headless GL context, answering its host requests after
// each frame, until the main scene has been drawn or a frame limit is hit. Scenes are recognised
// by the type of the running scene or of its first child, and a simulated tap on the skip button
// carries the run past the prologue. The configuration server and the GL context must be up before
// the application starts, as it needs the server's address and a current context. Afterwards the
// surface is created again and the pixels of both frames are compared.
constexpr int kWidth = 720;
constexpr int kHeight = 1280;
// At 60 frames a second this allows 20 s of game time, or 1200 frames, so a run that gets stuck
// fails instead of hanging.
constexpr int kMaxFrames = 60 * 20;

// An unset variable falls back to the current directory, which also keeps a null pointer out of
// std::string.
std::string fromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : ".";
}

std::vector<uint8_t> framePixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Returns null when no scene runs, when the scene has no children yet, or when its first child is
// of another type, so it can be polled from the first frame on.
template <typename T>
T* topLayer() {
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  if (!scene || scene->getChildren().empty()) return nullptr;
  return dynamic_cast<T*>(scene->getChildren().front());
}

TEST(HeadlessRunTest, FreshStartReachesTheMainSceneThroughThePrologue) {
  JNIEnv* env = testing_support::jniEnv();
  testing_support::TempDir writable;
  // The database path is set before the application exists, so that saved values are read from the
  // fresh directory and not from an earlier run.
  engine::UserDefault::setDatabasePath(writable.path() + "UserDefault.sqlite");
  const std::string shots = fromEnv("QD_BINARY_DIR") + "/screenshots/scenes/";
  ASSERT_TRUE(engine::FileUtils::createDirectories(shots));

  std::string error;
  auto server = desktop::ConfigServer::start(fromEnv("QD_SOURCE_DIR") + "/assets/config/init_v2.json", &error);
  ASSERT_NE(server, nullptr) << error;
  auto context = gl::HeadlessContext::create(kWidth, kHeight, &error);
  ASSERT_NE(context, nullptr) << error;

  desktop::GameHostApplication app(
      desktop::RunnerContext{server->baseUrl(), writable.path(), fromEnv("QD_BINARY_DIR") + "/packaged/"});
  desktop::HostServices host(desktop::DialogAnswers{});
  app.surfaceCreated(kWidth, kHeight, true);

  bool splashShot = false, prologueShot = false, mainShot = false;
  int prologueFrames = 0, mainFrames = 0;
  for (int frame = 0; frame < kMaxFrames && !mainShot && !app.finished(); ++frame) {
    app.frame(1.f / 60);
    // Host requests made during the frame are handled here, between frames, so their answers reach
    // the game in a later one.
    host.process(env);
    // The splash is the scene object itself, while the prologue and the main screen are layers
    // inside a scene, hence the different lookups.
    if (!splashShot && dynamic_cast<SplashScene*>(engine::Director::getInstance()->getRunningScene())) {
      ASSERT_TRUE(desktop::writeScreenshot(kWidth, kHeight, shots + "splash.png", &error)) << error;
      splashShot = true;
    }
    // The counter equals 150 only once, after 2.5 s of prologue, so there is one picture and one
    // tap even if the layer stays for some frames more.
    if (PrologueScene* prologue = topLayer<PrologueScene>(); prologue && ++prologueFrames == 150) {
      ASSERT_TRUE(desktop::writeScreenshot(kWidth, kHeight, shots + "prologue.png", &error)) << error;
      prologueShot = true;
      // The player taps the skip button (bottom right).
      const engine::Vec2 centre = prologue->getSkipButton()->getPosition();
      const float scale = engine::Director::getInstance()->getFrameScale();
      // Touches use surface pixels with y pointing down, while positions use design units with y
      // pointing up. With a design width of 640 the scale is 720 / 640 = 1.125, so a button at
      // (600, 40) is touched at (675, 1235).
      app.touch(engine::TouchPhase::Began, 0, centre.x * scale, kHeight - centre.y * scale);
      app.touch(engine::TouchPhase::Ended, 0, centre.x * scale, kHeight - centre.y * scale);
    }
    // The picture waits for the 90th frame of the main layer, 1.5 s in, and taking it ends the
    // loop.
    if (topLayer<HelloWorld>() && ++mainFrames == 90) {
      ASSERT_TRUE(desktop::writeScreenshot(kWidth, kHeight, shots + "main.png", &error)) << error;
      mainShot = true;
    }
  }
  EXPECT_TRUE(splashShot);
  EXPECT_TRUE(prologueShot);
  EXPECT_TRUE(mainShot);
  EXPECT_EQ(GameData::getInstance()->getTutorialInfo()->getStep(), 1) << "the prologue started the tutorial";
  EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(writable.path() + "init.json"));

  // The surface made anew: the GL state is reloaded and the frame looks the
  // same as before.
  const std::vector<uint8_t> before = framePixels();
  int foregroundPosts = 0;
  // The counter's address serves as the observer key, so the removal below takes away just this
  // observer.
  engine::NotificationCenter::getInstance()->addObserver(&foregroundPosts, GameApplication::kComeToForeground,
                                                         [&foregroundPosts] { ++foregroundPosts; });
  // The last argument is false for a surface made again; the application then reloads its GL state
  // and posts the foreground notice once.
  app.surfaceCreated(kWidth, kHeight, false);
  // No time passes, so the animated playfield shows what it showed before.
  app.frame(0.f);
  app.frame(0.f);
  engine::NotificationCenter::getInstance()->removeAllObservers(&foregroundPosts);
  EXPECT_EQ(foregroundPosts, 1);
  EXPECT_TRUE(framePixels() == before) << "the frame changed after the GL reload";
  app.end();
  EXPECT_TRUE(app.finished());
  EXPECT_TRUE(engine::Director::getInstance()->isEnded());
}

}  // namespace
