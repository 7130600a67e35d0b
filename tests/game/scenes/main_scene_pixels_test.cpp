// The main scene's frames against committed pictures, pixel for pixel: the
// home tab of the late-game and the tutorial saves, the shop and the status
// tabs, and a dialog over the home tab. The pictures were taken from the
// renderer before any of its drawing shortcuts existed, so a shortcut that
// changes one pixel (an order, a blend, a skipped node that was visible)
// fails here. A failing frame is written under the build's "screenshots"
// folder beside the expected one. QD_UPDATE_GOLDENS=1 writes the pictures
// anew (only after a deliberate change of what the game shows).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/scenes/mub_sprite.h"
#include "game/ui/item_info_dialog.h"
#include "platform/engine/scroll_view.h"
#include "platform/engine/frame_readback.h"
#include "platform/engine/image.h"
#include "tests/game/scenes/main_scene_rig.h"

namespace {

using main_scene_rig::MainSceneRig;

class MainScenePixelsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl_ = new main_scene_rig::HeadlessRenderer();
    ASSERT_TRUE(gl_->start()) << gl_->error;
  }
  static void TearDownTestSuite() {
    delete gl_;
    gl_ = nullptr;
  }

  // Draws the running scene and compares it with the golden of that name.
  static void expectFrame(const std::string& name) {
    MainSceneRig::draw(gl_->renderer.get());
    engine::Image frame;
    ASSERT_TRUE(MainSceneRig::readBack(&frame));
    const std::string golden = main_scene_rig::sourcePath("tests/game/scenes/goldens/" + name + ".png");
    std::string error;
    const char* update = std::getenv("QD_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
      ASSERT_TRUE(engine::writePngFile(golden, frame, &error)) << error;
      return;
    }
    engine::Image expected;
    ASSERT_TRUE(engine::readPngFile(golden, &expected, &error)) << error;
    ASSERT_EQ(expected.channels, 3);
    ASSERT_EQ(expected.width, frame.width);
    ASSERT_EQ(expected.height, frame.height);
    size_t differing = 0;
    for (size_t i = 0; i < frame.pixels.size(); i += 3) {
      differing += frame.pixels[i] != expected.pixels[i] || frame.pixels[i + 1] != expected.pixels[i + 1] ||
                   frame.pixels[i + 2] != expected.pixels[i + 2];
    }
    if (differing > 0) {
      const char* build = std::getenv("QD_BINARY_DIR");
      const std::string dir = std::string(build ? build : ".") + "/screenshots/";
      engine::FileUtils::createDirectories(dir);
      engine::writePngFile(dir + name + "_actual.png", frame, &error);
      engine::writePngFile(dir + name + "_expected.png", expected, &error);
    }
    EXPECT_EQ(differing, 0u) << name << ": pixels differ from the golden";
  }

  // The frame just drawn by the suite's renderer (from its kept picture)
  // against the running scene drawn by `full` (every quad drawn), pixel
  // for pixel.
  static void expectSameAsFullDraw(engine::Renderer* full, const std::string& what) {
    engine::Image kept, drawn;
    ASSERT_TRUE(MainSceneRig::readBack(&kept));
    MainSceneRig::draw(full);
    ASSERT_TRUE(MainSceneRig::readBack(&drawn));
    ASSERT_EQ(kept.pixels.size(), drawn.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < kept.pixels.size(); ++i) differing += kept.pixels[i] != drawn.pixels[i];
    EXPECT_EQ(differing, 0u) << what << ": the frame differs from drawing every quad";
  }

  static main_scene_rig::HeadlessRenderer* gl_;
};

main_scene_rig::HeadlessRenderer* MainScenePixelsTest::gl_ = nullptr;

TEST_F(MainScenePixelsTest, HomeTabOfBothSaves) {
  for (const char* save : {"late_game", "tutorial"}) {
    MainSceneRig rig(save);
    ASSERT_TRUE(rig.ok());
    ASSERT_NE(rig.buildAndSettle(), nullptr);
    expectFrame(std::string("home_") + save);
    // A second frame a second later: the header count and the creatures
    // have moved on, and the frame still matches.
    MainSceneRig::tick(60);
    expectFrame(std::string("home_") + save + "_later");
  }
}

TEST_F(MainScenePixelsTest, ShopAndStatusTabs) {
  MainSceneRig rig("late_game");
  ASSERT_TRUE(rig.ok());
  HelloWorld* main = rig.buildAndSettle();
  ASSERT_NE(main, nullptr);
  main->changeTab(GameData::TAB_SHOP);
  MainSceneRig::tick(30);
  expectFrame("shop_late_game");
  main->changeTab(GameData::TAB_STATUS);
  MainSceneRig::tick(30);
  expectFrame("status_late_game");
}

TEST_F(MainScenePixelsTest, DialogOverTheHomeTab) {
  MainSceneRig rig("late_game");
  ASSERT_TRUE(rig.ok());
  HelloWorld* main = rig.buildAndSettle();
  ASSERT_NE(main, nullptr);
  ItemInfoDialog* dialog = ItemInfoDialog::createWithInfo("item_hole1s.png", "巣窟", "説明", 1234567);
  ASSERT_NE(dialog, nullptr);
  dialog->show(main);
  MainSceneRig::tick(60);
  expectFrame("dialog_late_game");
}

// Frames drawn one after the other, as the game draws them, so whatever the
// renderer keeps from one frame to the next is in play; then layers that
// had not moved change between two frames (the whole playfield scrolls,
// the header is tinted), and the next frame must show it.
TEST_F(MainScenePixelsTest, ChangesToStillLayersShowInTheNextFrame) {
  MainSceneRig rig("late_game");
  ASSERT_TRUE(rig.ok());
  HelloWorld* main = rig.buildAndSettle();
  ASSERT_NE(main, nullptr);
  for (int i = 0; i < 45; ++i) {
    MainSceneRig::tick();
    MainSceneRig::draw(gl_->renderer.get());
  }
  const int fromPicture = gl_->renderer->framesFromPicture();
  MainSceneRig::tick();
  expectFrame("home_late_game_drawn");
  EXPECT_EQ(gl_->renderer->framesFromPicture(), fromPicture + 1) << "the frame did not use what stood still";
  engine::ScrollView* view = main->getScrollView();
  view->setContentOffset(view->getContentOffset() + engine::Vec2(0, 40));
  MainSceneRig::tick();
  expectFrame("home_late_game_scrolled");
  main->getCountLabel()->getParent()->setColor(engine::Color3B(200, 150, 150));
  MainSceneRig::tick();
  expectFrame("home_late_game_header_tinted");
}

// Reading only the rows the renderer reports changed gives, frame after
// frame of the running game (creatures walking, the picture repainted
// where kept ones start to walk), the bytes of reading every row; the same
// read told one changed span fewer does not.
TEST_F(MainScenePixelsTest, ReadingOnlyTheChangedRowsGivesTheWholeFrame) {
  MainSceneRig rig("late_game");
  ASSERT_TRUE(rig.ok());
  ASSERT_NE(rig.buildAndSettle(), nullptr);
  engine::Renderer* renderer = gl_->renderer.get();
  engine::FrameReader reader;
  int partialReads = 0, underReportsSeen = 0;
  for (int i = 0; i < 150; ++i) {
    MainSceneRig::tick();
    const engine::Image before = reader.image();
    MainSceneRig::draw(renderer);
    ASSERT_TRUE(reader.read(*renderer, main_scene_rig::kWidth, main_scene_rig::kHeight, 3));
    engine::Image whole;
    ASSERT_TRUE(MainSceneRig::readBack(&whole));
    ASSERT_EQ(reader.image().pixels, whole.pixels) << "frame " << i;
    if (reader.rowsRead() == main_scene_rig::kHeight) continue;
    ++partialReads;
    std::vector<engine::RowSpan> rows;
    ASSERT_TRUE(renderer->changedRows(&rows));
    ASSERT_FALSE(rows.empty());
    rows.pop_back();
    engine::Image underReported = before;
    ASSERT_TRUE(engine::readFrameBufferRows(rows, &underReported));
    underReportsSeen += underReported.pixels != whole.pixels;
  }
  EXPECT_GT(partialReads, 50) << "the reader read whole frames";
  EXPECT_GT(underReportsSeen, partialReads / 2) << "spans left out went unnoticed";
}

void collectMice(engine::Node* node, std::vector<Mouse*>* mice) {
  for (engine::Node* child : node->getChildren()) {
    if (Mouse* mouse = dynamic_cast<Mouse*>(child)) mice->push_back(mouse);
    collectMice(child, mice);
  }
}

// After the picture was made, parts of it change: creatures that stood
// start walking (as the game runs), one kept creature is moved and one
// vanishes. The picture is then drawn again only where it changed, and
// every such frame is the frame drawing every quad gives.
TEST_F(MainScenePixelsTest, APictureRepaintedWhereItChangedIsTheWholeFrame) {
  std::string error;
  std::unique_ptr<engine::Renderer> full = engine::Renderer::create(&error);
  ASSERT_NE(full, nullptr) << error;
  full->setRetainedFrames(false);
  MainSceneRig rig("late_game");
  ASSERT_TRUE(rig.ok());
  ASSERT_NE(rig.buildAndSettle(), nullptr);
  engine::Renderer* renderer = gl_->renderer.get();
  const int repaintedBefore = renderer->picturesRepainted();
  for (int i = 0; i < 150; ++i) {
    MainSceneRig::tick();
    const int repainted = renderer->picturesRepainted();
    MainSceneRig::draw(renderer);
    if (renderer->picturesRepainted() == repainted) continue;
    expectSameAsFullDraw(full.get(), "frame " + std::to_string(i) + " of the running game");
  }
  ASSERT_GT(renderer->picturesRepainted(), repaintedBefore) << "no frame drew the picture only where it changed";

  // Nothing moves for a while, so every creature that stands is kept.
  for (int i = 0; i < engine::RetainedFrame::kStillFrames + 1; ++i) MainSceneRig::draw(renderer);
  std::vector<Mouse*> mice;
  collectMice(engine::Director::getInstance()->getRunningScene(), &mice);
  // The rows read again after the change are those of the repainted
  // part too.
  engine::FrameReader reader;
  auto changeAKeptMouse = [&](const char* what, void (*change)(Mouse*)) {
    for (Mouse* mouse : mice) {
      if (!mouse->isVisible()) continue;
      MainSceneRig::draw(renderer);
      ASSERT_TRUE(reader.read(*renderer, main_scene_rig::kWidth, main_scene_rig::kHeight, 3));
      const int repainted = renderer->picturesRepainted();
      change(mouse);
      MainSceneRig::draw(renderer);
      ASSERT_TRUE(reader.read(*renderer, main_scene_rig::kWidth, main_scene_rig::kHeight, 3));
      engine::Image whole;
      ASSERT_TRUE(MainSceneRig::readBack(&whole));
      EXPECT_EQ(reader.image().pixels, whole.pixels) << what << ": the rows read again miss a change";
      expectSameAsFullDraw(full.get(), what);
      if (renderer->picturesRepainted() > repainted) return;
    }
    ADD_FAILURE() << what << ": no creature was in the picture";
  };
  changeAKeptMouse("a kept creature moved",
                   [](Mouse* mouse) { mouse->setPosition(mouse->getPosition() + engine::Vec2(7.f, 3.f)); });
  changeAKeptMouse("a kept creature vanished", [](Mouse* mouse) { mouse->setVisible(false); });
}

}  // namespace
