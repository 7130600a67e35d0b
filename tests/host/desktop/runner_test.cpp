// The desktop runner as a user starts it: in a real SDL2 window under Xvfb
// and headless, with scripted clicks and screenshots.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "platform/engine/image.h"
#include "platform/engine/user_default.h"
#include "tests/support/temp_dir.h"

namespace {

struct RunResult {
  int status = -1;
  std::string output;
};

RunResult run(const std::string& command) {
  RunResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string runner() { return std::string(std::getenv("QD_BINARY_DIR")) + "/host/desktop/quindle-desktop"; }

std::array<int, 3> pixelAt(const engine::Image& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
  return {p[0], p[1], p[2]};
}

TEST(DesktopRunner, WindowUnderXvfbTakesAClickWritesAScreenshotAndExits) {
  testing_support::TempDir dir;
  // 450 x 800 window: the tap button's centre is at design (192, 341) = (135, 560).
  std::string command = "xvfb-run -a -s '-screen 0 640x900x24' " + runner() +
                        " --demo --frames 45 --answer-dialogs --writable " + dir.path() + "w --screenshot 5:" + dir.path() +
                        "before.png --click 10:135,560 --screenshot 40:" + dir.path() + "after.png";
  RunResult result = run(command);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("window 450x800"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("demo: tap 1"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("quindle: done"), std::string::npos) << result.output;

  engine::Image before, after;
  std::string error;
  ASSERT_TRUE(engine::readPngFile(dir.path() + "before.png", &before, &error)) << error;
  ASSERT_TRUE(engine::readPngFile(dir.path() + "after.png", &after, &error)) << error;
  EXPECT_EQ(after.width, 450);
  EXPECT_EQ(after.height, 800);
  // The tap changed the background from cream to blue.
  EXPECT_EQ(pixelAt(before, 10, 200), (std::array<int, 3>{250, 237, 214}));
  EXPECT_EQ(pixelAt(after, 10, 200), (std::array<int, 3>{214, 236, 250}));
}

TEST(DesktopRunner, HeadlessCameraStandInDeliversThePhoto) {
  testing_support::TempDir dir;
  std::string photo = std::string(std::getenv("QD_SOURCE_DIR")) + "/tests/platform/engine/fixtures/quadrants.png";
  // 720 x 1280: the camera button's centre is at design (448, 341) = (504, 896).
  RunResult result = run(runner() + " --demo --headless --verbose --frames 12 --writable " + dir.path() + "w --photo " +
                         photo + " --click 3:504,896 --screenshot 10:" + dir.path() + "shot.png");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("D/Host: photo"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("demo: photo 8x8 shown"), std::string::npos) << result.output;
  engine::Image shot;
  std::string error;
  ASSERT_TRUE(engine::readPngFile(dir.path() + "shot.png", &shot, &error)) << error;
  EXPECT_EQ(shot.width, 720);
  // The photo, 240 design units wide, sits at three quarters up: its
  // top-left quadrant is red.
  EXPECT_EQ(pixelAt(shot, 360 - 60, 320 - 60), (std::array<int, 3>{255, 0, 0}));
}

// A start on the main scene with no face registered yet is no fault: the
// log has no error line, and the host calls show only in a verbose run.
TEST(DesktopRunner, AnOrdinaryStartLogsNoErrorAndHostCallsOnlyWhenVerbose) {
  testing_support::TempDir dir;
  const std::string writable = dir.path() + "w/";
  ASSERT_EQ(system(("mkdir -p " + writable).c_str()), 0);
  engine::UserDefault::setDatabasePath(writable + "UserDefault.sqlite");
  engine::UserDefault::getInstance()->setDoubleForKey("tutorialStep", 14);  // the tutorial done
  ASSERT_TRUE(engine::UserDefault::getInstance()->flush());
  engine::UserDefault::destroyInstance();
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "ordinary");
    RunResult result = run(runner() + " --headless --frames 120 --writable " + writable + (verbose ? " --verbose" : ""));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find("E/"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("cancelLocalNotification") != std::string::npos, verbose) << result.output;
  }
}

TEST(DesktopRunner, BadOptionsEndWithUsage) {
  RunResult result = run(runner() + " --frames");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.output.find("usage:"), std::string::npos);
}

}  // namespace
