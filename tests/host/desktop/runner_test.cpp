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

// A writable directory whose player has done the tutorial: the game starts
// on the main scene.
std::string tutorialDoneWritable(const testing_support::TempDir& dir) {
  const std::string writable = dir.path() + "w/";
  EXPECT_EQ(system(("mkdir -p " + writable).c_str()), 0);
  engine::UserDefault::setDatabasePath(writable + "UserDefault.sqlite");
  engine::UserDefault::getInstance()->setDoubleForKey("tutorialStep", 14);
  EXPECT_TRUE(engine::UserDefault::getInstance()->flush());
  engine::UserDefault::destroyInstance();
  return writable;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Pixels of the picture inside the box (x0, y0)-(x1, y1) for which the test holds.
template <typename Test>
int pixelsWhere(const engine::Image& image, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += test(pixelAt(image, x, y)) ? 1 : 0;
  }
  return n;
}

// In a window the host's dialogs are drawn in the game window with the
// game's font: the finish dialog's Japanese message shows as ink on the
// panel, and its OK button ends the app.
TEST(DesktopRunner, AFinishDialogIsDrawnInTheWindowAndItsButtonEndsTheApp) {
  testing_support::TempDir dir;
  // 450 x 800 window; the download fails at once (nothing listens on port 9).
  std::string command = "xvfb-run -a -s '-screen 0 640x900x24' " + runner() + " --frames 300 --writable " +
                        dir.path() + "w --server http://127.0.0.1:9 --screenshot 60:" + dir.path() +
                        "dialog.png --click 80:225,435";
  RunResult result = run(command);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("finish dialog closed, ending"), std::string::npos) << result.output;
  engine::Image shot;
  std::string error;
  ASSERT_TRUE(engine::readPngFile(dir.path() + "dialog.png", &shot, &error)) << error;
  // The panel across the middle, the orange button below the message.
  EXPECT_EQ(pixelAt(shot, 45, 330), (std::array<int, 3>{255, 250, 240}));
  EXPECT_EQ(pixelAt(shot, 80, 435), (std::array<int, 3>{240, 140, 60}));
  // The message's three lines in dark ink on the panel.
  auto ink = [](const std::array<int, 3>& p) { return p[0] < 140 && p[1] < 120; };
  EXPECT_GT(pixelsWhere(shot, 60, 335, 390, 400, ink), 400);
}

// The end dialog does not block the game loop (the screenshots of frames
// 50 and 80 and the back key of frame 90 happen while it is up), takes the
// back key itself (that Escape answers it instead of asking again), and
// only after it closed does the next Escape ask again.
TEST(DesktopRunner, TheEndDialogLeavesTheGameRunningAndTheBackKeyAnswersIt) {
  testing_support::TempDir dir;
  const std::string writable = tutorialDoneWritable(dir);
  std::string command = "xvfb-run -a -s '-screen 0 640x900x24' " + runner() + " --verbose --frames 120 --writable " +
                        writable + " --back 40 --screenshot 50:" + dir.path() + "a.png --screenshot 80:" + dir.path() +
                        "b.png --back 90 --back 100";
  RunResult result = run(command);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(count(result.output, "I/Host: dialog '': 終了しますか？"), 2) << result.output;
  EXPECT_EQ(count(result.output, "end dialog answered no"), 1) << result.output;
  EXPECT_NE(result.output.find("quindle: done"), std::string::npos);
  engine::Image a, b;
  std::string error;
  ASSERT_TRUE(engine::readPngFile(dir.path() + "a.png", &a, &error)) << error;
  ASSERT_TRUE(engine::readPngFile(dir.path() + "b.png", &b, &error)) << error;
  EXPECT_EQ(pixelAt(a, 45, 390), (std::array<int, 3>{255, 250, 240})) << "the panel";
  EXPECT_EQ(pixelAt(b, 45, 390), (std::array<int, 3>{255, 250, 240}));
}

// A start on the main scene with no face registered yet is no fault: the
// log has no error line, and the host calls show only in a verbose run.
TEST(DesktopRunner, AnOrdinaryStartLogsNoErrorAndHostCallsOnlyWhenVerbose) {
  testing_support::TempDir dir;
  const std::string writable = tutorialDoneWritable(dir);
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
