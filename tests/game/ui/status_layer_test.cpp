// The status tab: statistics, the eaten texts, the visit history, the
// bought-items grid, resizing the scroll view that holds it, and where its
// buttons lead.
#include <string>

#include <gtest/gtest.h>

#include "game/ui/cat_picture_book_dialog.h"
#include "game/ui/item_info_dialog.h"
#include "game/ui/scene_routes.h"
#include "game/ui/scroll_menu_view.h"
#include "game/ui/share_dialog.h"
#include "game/ui/sprites.h"
#include "game/ui/status_layer.h"
#include "platform/engine/notification_center.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

// The scene exists from SetUp on, but view and status stay null until makeTab. A test that wants
// its data in the tab's first build must therefore fill user() before calling makeTab.
class StatusLayerTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scene = runScene();
  }
  void TearDown() override {
    // The routes outlive a test, and the functions set below capture its local counters by
    // reference. Left in place, they would refer to variables that no longer exist.
    SceneRoutes::setPrologueScene(nullptr);
    SceneRoutes::setRetakeScene(nullptr);
    UiTest::TearDown();
  }
  // The tab inside a scroll view, as the main scene holds it.
  StatusLayer* makeTab() {
    view = ScrollMenuView::create();
    view->setViewSize(engine::Size(640, 800));
    status = StatusLayer::create();
    // An ASSERT macro returns without a value, so it cannot be used in a function that returns a
    // pointer.
    EXPECT_NE(status, nullptr);
    view->addChild(status);
    scene->addChild(view);
    tick();
    return status;
  }

  engine::Scene* scene = nullptr;
  ScrollMenuView* view = nullptr;
  StatusLayer* status = nullptr;
};

// Counts below 100,000 are written out in full; above that the unit is 万 (10^4), 億 (10^8) or 兆
// (10^12), and the rest is cut off, not rounded: 123,456,789 / 10^8 gives 1億. From 10^16 on, the
// text stays at 1京匹以上, up to the largest 64-bit value.
TEST_F(StatusLayerTest, EatenTextsUseTheLargestUnitBelowTheCount) {
  struct Case {
    unsigned long long eaten;
    const char* text;
  } cases[] = {
      {0, "-0匹"},
      {99999, "-99,999匹"},
      {100000, "-10万匹"},
      {99999999, "-9,999万匹"},
      {123456789, "-1億匹"},
      {999999999999ULL, "-9,999億匹"},
      {1000000000000ULL, "-1兆匹"},
      {10000000000000000ULL, "-1京匹以上"},
      {18446744073709551615ULL, "-1京匹以上"},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusLayer::eatenText(c.eaten), c.text) << c.eaten;
}

TEST_F(StatusLayerTest, StatisticsShowTheCountsAndADashBeforeTheFirstBirth) {
  makeTab();
  EXPECT_EQ(status->getValueLabel(2)->getString(), "-");
  user()->setMouseCountByTap(1234567);
  user()->setTapCount(1000);
  user()->setMouseEatenByCat(100000);
  user()->setDayMouseBornFirst(state_test::kStartSeconds);
  tick();
  EXPECT_EQ(status->getValueLabel(0)->getString(), "1,234,567匹");
  EXPECT_EQ(status->getValueLabel(3)->getString(), "1,234,567匹");
  EXPECT_EQ(status->getValueLabel(4)->getString(), "1,000回");
  // This label groups the digits of the full count, whereas eatenText would shorten the same
  // 100,000 to 10万.
  EXPECT_EQ(status->getValueLabel(8)->getString(), "100,000匹");
  const std::string born = status->getValueLabel(2)->getString();
  // Only the length of 19 characters and the year are checked, which leaves the exact day and time
  // open.
  EXPECT_EQ(born.size(), std::string("2026/03/05 00:00:00").size()) << born;
  EXPECT_EQ(born.substr(0, 5), "2026/");
}

TEST_F(StatusLayerTest, HiddenStatisticsWaitAndShowingTheTabBringsThemUpToDate) {
  makeTab();
  status->setVisible(false);
  engine::Label* taps = status->getValueLabel(4);
  // The layout count reveals work that the label's text alone would not: setting the same string
  // again could lay it out anew without a visible change.
  const unsigned layouts = taps->layoutCount();
  user()->setTapCount(77);
  tick(3);
  EXPECT_EQ(taps->layoutCount(), layouts) << "a hidden tab lays out nothing";
  status->setVisible(true);
  // No tick comes between showing the tab and this check, so setVisible itself must refresh the
  // labels.
  EXPECT_EQ(taps->getString(), "77回");
  user()->setTapCount(78);
  tick();
  EXPECT_EQ(taps->getString(), "78回") << "shown, it follows every frame";
}

TEST_F(StatusLayerTest, TheHistoryShowsEachStoredVisitWithItsResult) {
  // Oldest first: a repelled visit, one tapped away with 120 eaten, and the
  // newest with nothing eaten since it began.
  UserData* u = user();
  u->putCatHistory(state_test::kStartSeconds - 3000, 2, true, 0, false);
  u->putCatHistory(state_test::kStartSeconds - 2000, 4, false, 0, true);
  u->putCatHistory(state_test::kStartSeconds - 1000, 0, false, 120, false);
  // The fourth value stored with a visit is the eaten total when it began. A visit's loss is the
  // next visit's total minus its own, here 120 - 0 = 120 for the middle one; the newest is
  // measured against the current total, 120 - 120 = 0.
  u->setMouseEatenByCat(120);
  makeTab();
  // Labels and buttons are indexed from the newest visit, the reverse of the order in which the
  // visits were stored.
  EXPECT_EQ(status->getResultLabel(0)->getString(), "被害なし");
  EXPECT_EQ(status->getResultLabel(1)->getString(), "-120匹");
  EXPECT_EQ(status->getResultLabel(2)->getString(), "往復ビンタマシーン使用");
  EXPECT_EQ(status->getHistoryButton(3), nullptr);
  EXPECT_EQ(status->getDateLabel(3), nullptr);
  EXPECT_TRUE(status->getHistoryButton(2)->getChildByTag(Sprites::kHistoryBadgeTag)->isVisible());
  EXPECT_FALSE(status->getHistoryButton(1)->getChildByTag(Sprites::kHistoryBadgeTag)->isVisible());
  // The tag is 400 plus the index, so it tells a click handler which visit was tapped.
  EXPECT_EQ(status->getHistoryButton(1)->getTag(), 401);
  // Laid out left to right on one line, dates above results.
  EXPECT_LT(status->getHistoryButton(0)->getPositionX(), status->getHistoryButton(1)->getPositionX());
  EXPECT_EQ(status->getResultLabel(0)->getPositionY(), status->getResultLabel(2)->getPositionY());
  EXPECT_GT(status->getDateLabel(0)->getPositionY(), status->getResultLabel(0)->getPositionY());

  // The newest visit's result follows what the cat eats.
  u->setMouseEatenByCat(100120);
  tick();
  EXPECT_EQ(status->getResultLabel(0)->getString(), "-10万匹");

  // Tapping a visit opens its picture-book entry.
  tap(status->getHistoryButton(1));
  ASSERT_NE(shownDialog<CatPictureBookDialog>(), nullptr);
}

TEST_F(StatusLayerTest, BoughtItemsFillRowsOfFourFromTheTopLeft) {
  user()->setGatePurchased(1, true);
  user()->setGatePurchased(2, true);
  user()->setJarashiCasePurchased(0, true);
  user()->setItemPurchased(0, 1, true);
  // Four purchases make five items, because the gate of level 0 counts as owned from the start.
  ASSERT_EQ(game()->getPurchasedItemCount(), 5);
  makeTab();
  std::vector<engine::MenuItemSprite*> shown;
  // The list also holds hidden buttons, so an index into it is not a place in the grid. The
  // visible ones come as gates, then cases, then facilities.
  for (engine::MenuItemSprite* b : status->getItemButtons()) {
    if (b->isVisible()) shown.push_back(b);
  }
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0]->getTag(), 10);
  EXPECT_EQ(shown[4]->getTag(), Sprites::generateFacilityTag(0, 1));
  // With four to a row, the fifth item starts the second row: same x as the first, lower y.
  EXPECT_EQ(shown[4]->getPositionX(), shown[0]->getPositionX());
  EXPECT_LT(shown[4]->getPositionY(), shown[0]->getPositionY());
  for (int k = 1; k < 4; ++k) EXPECT_EQ(shown[k]->getPositionY(), shown[0]->getPositionY());

  status->onItemButtonClick(shown[3]);  // the case
  ItemInfoDialog* info = shownDialog<ItemInfoDialog>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->getTag(), 500);
  EXPECT_EQ(info->getNameLabel()->getString(), game()->getNekojarashiCaseInfo(0)->getName());
}

TEST_F(StatusLayerTest, AHeightChangeResizesTheScrollViewHoldingTheShownTab) {
  makeTab();
  ASSERT_NE(status->getParent(), view);  // it sits in the view's container
  const float before = status->getContentSize().height;
  // row % 3 runs 0, 1, 2, 0, 1, so type 1 gains three levels, and types 2 to 6 gain one each. With
  // the first gate that makes nine items, three rows instead of one.
  for (int row = 0; row < 5; ++row) {
    user()->setItemPurchased(1, row % 3, true);
    user()->setItemPurchased(2 + row, 0, true);
  }
  status->updateViews();
  EXPECT_GT(status->getContentSize().height, before);
  EXPECT_EQ(view->getContentSize().height, status->getContentSize().height);

  // A hidden tab leaves the view to the tab that is shown.
  status->setVisible(false);
  // The height is set by hand to a value unlike the tab's own, so that a resize by the hidden tab
  // would show.
  view->setContentSize(engine::Size(640, 1234));
  user()->setItemPurchased(9, 0, true);
  user()->setItemPurchased(9, 1, true);
  user()->setItemPurchased(9, 2, true);
  status->updateViews();
  EXPECT_EQ(view->getContentSize().height, 1234);
}

TEST_F(StatusLayerTest, TheRetakeButtonLeavesWhenARetakeIsDueElseOffersThePhotoShare) {
  int retakes = 0, prologues = 0;
  SceneRoutes::setRetakeScene([&] {
    ++retakes;
    return engine::Scene::create();
  });
  SceneRoutes::setPrologueScene([&] {
    ++prologues;
    return engine::Scene::create();
  });
  // The free retake is judged by the time of the last one, so setting it to the start time makes
  // canRetake false.
  user()->setPhotoRetakeTime(state_test::kStartSeconds);  // the free retake was just used
  makeTab();
  engine::MenuItemSprite* retake = nullptr;
  // The button is recognised by its picture's name; the cast passes over menu children of other
  // types.
  for (engine::Node* child : status->getMenu()->getChildren()) {
    auto* item = dynamic_cast<engine::MenuItemSprite*>(child);
    if (item && item->getNormalImage()->getDisplayFrame() &&
        item->getNormalImage()->getDisplayFrame()->getName() == "btn_status_dna_off.png") {
      retake = item;
    }
  }
  ASSERT_NE(retake, nullptr);
  ASSERT_FALSE(game()->getPhotoRetakeInfo()->canRetake());
  // Sounds recorded so far are discarded, so that the next call returns the click's effects alone.
  takeEffects();
  status->onPhotoRetakeClick(retake);
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ok.mp3"});
  ShareDialog* share = shownDialog<ShareDialog>();
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->getType(), ShareDialog::kPhotoShare);
  EXPECT_TRUE(share->hasCloseListener());
  share->close();
  // Closing the share dialog must not lead to the retake scene.
  EXPECT_EQ(retakes, 0);

  // This flag allows a retake although the time of the last one is unchanged.
  user()->setRetakeEnable(true);
  ASSERT_TRUE(game()->getPhotoRetakeInfo()->canRetake());
  status->onPhotoRetakeClick(retake);
  EXPECT_EQ(retakes, 1);
  EXPECT_TRUE(takeEffects().empty());

  // The cast relies on the prologue button being the menu's first child.
  engine::MenuItem* prologue = static_cast<engine::MenuItem*>(status->getMenu()->getChildren().front());
  status->onPrologueClick(prologue);
  // The button is disabled by its own click, which keeps a second tap from asking for another
  // scene.
  EXPECT_FALSE(prologue->isEnabled());
  EXPECT_EQ(prologues, 1);
}

TEST_F(StatusLayerTest, AClearedTutorialStepRebuildsTheHistory) {
  user()->setTutorialStep(9);
  makeTab();
  EXPECT_EQ(status->getHistoryButton(0), nullptr);
  // The visit is written behind the tab's back; the notification, not a tick, makes it rebuild,
  // and it does so before postNotification returns.
  game()->getTutorialInfo()->makeFirstCatHistory(state_test::kStartSeconds);
  engine::NotificationCenter::getInstance()->postNotification("clear_tutorial_step");
  ASSERT_NE(status->getHistoryButton(0), nullptr);
  EXPECT_EQ(status->getHistoryButton(0)->getTag(), 400);
}

}  // namespace
