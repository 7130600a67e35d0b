// The picture-book dialog: random poses, fitted name, wrapped description.
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "game/ui/cat_picture_book_dialog.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

using PictureBookTest = ui_test::UiTest;

// Seven frames are possible, six poses and the normal one, so 700 openings give about 100 each.
// The bounds for the normal pose are half and double that, 50 and 200.
TEST_F(PictureBookTest, EachOpeningDrawsAPoseAndTheNormalPoseComesAboutOnceInSeven) {
  srand48(12345);
  Rand::setSource(nullptr);
  std::map<std::string, int> drawn;
  const int openings = 700;
  for (int i = 0; i < openings; ++i) {
    CatPictureBookDialog* dialog = CatPictureBookDialog::createWithCatLevel(2);
    ASSERT_NE(dialog, nullptr);
    ++drawn[dialog->getPose()->getDisplayFrame()->getName()];
    // The dialog is never shown, so emptying the pool after its frame name is read keeps the
    // openings from piling up.
    engine::AutoreleasePool::getInstance()->clear();
  }
  EXPECT_EQ(drawn.size(), 7u);
  EXPECT_GT(drawn["REZE_3_normal.png"], openings / 7 / 2);
  EXPECT_LT(drawn["REZE_3_normal.png"], openings / 7 * 2);
  for (int k = 0; k < 6; ++k) EXPECT_GT(drawn[CatPictureBookDialog::poseFrame(2, k)], 0) << k;
  // File numbers are one above the cat level, and an index past the six poses falls back to the
  // normal frame.
  EXPECT_EQ(CatPictureBookDialog::poseFrame(0, 7), "REZE_1_normal.png");
  // Levels run from 0 to 5; a level outside gives no dialog.
  EXPECT_EQ(CatPictureBookDialog::createWithCatLevel(6), nullptr);
}

// The pose comes from the game's random source: fixing the draw fixes it.
TEST_F(PictureBookTest, AFixedDrawFixesThePose) {
  const struct {
    long draw;
    // Null stands for the first pose, whose name is asked of poseFrame: the lowest draw picks
    // index 0, the highest the normal pose.
    const char* frame;
  } cases[] = {{0, nullptr}, {2147483647L, "REZE_3_normal.png"}};
  for (const auto& c : cases) {
    for (int opening = 0; opening < 20; ++opening) {
      srand48(opening);  // the C generator's state must not matter
      forceDraw(c.draw);
      CatPictureBookDialog* dialog = CatPictureBookDialog::createWithCatLevel(2);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->getPose()->getDisplayFrame()->getName(),
                c.frame ? std::string(c.frame) : CatPictureBookDialog::poseFrame(2, 0));
      engine::AutoreleasePool::getInstance()->clear();
    }
  }
}

TEST_F(PictureBookTest, ALongNameIsFittedAndTheCloseButtonClosesWithoutASound) {
  writeConfig(state_test::editedFixture([](picojson::object& root) {
    picojson::array& cats = root["cat_alert"].get<picojson::array>();
    cats[0].get<picojson::object>()["title"] = picojson::value(std::string(40, 'W'));
  }));
  // writeConfig drops InitData alone, so GameData must go too or it could keep what it took from
  // the old configuration.
  GameData::destroyInstance();
  runScene();
  CatPictureBookDialog* dialog = CatPictureBookDialog::createWithCatLevel(0);
  ASSERT_NE(dialog, nullptr);
  dialog->show(director()->getRunningScene());
  settle();
  engine::Node* panel = dialog->getChildren().front();
  engine::Label* name = nullptr;
  engine::Node* close = nullptr;
  for (engine::Node* child : panel->getChildren()) {
    // The panel's labels are told apart by their text, here the 40 letters put into the first
    // cat's title.
    if (auto* label = dynamic_cast<engine::Label*>(child); label && label->getString() == std::string(40, 'W')) name = label;
    if (auto* menu = dynamic_cast<engine::Menu*>(child)) close = menu->getChildByTag(CatPictureBookDialog::kCloseTag);
  }
  ASSERT_NE(name, nullptr);
  // The content size ignores the scale, so the width on screen is the product.
  EXPECT_NEAR(name->getContentSize().width * name->getScaleX(), 310, 0.01);
  ASSERT_NE(close, nullptr);
  // Empties the record of effects so far, so the check below sees just what the tap adds.
  takeEffects();
  tap(close);
  EXPECT_TRUE(takeEffects().empty());
  // A closed dialog leaves its parent at once but lives until the tick ends, so it can still be
  // asked here.
  EXPECT_EQ(dialog->getParent(), nullptr);
}

}  // namespace
