// The shop tab: its button states, purchases made by taps through the
// purchase dialogs (state changed and saved at once), refusals, the toy
// dialog, the boost display and a dialog that cannot be made.
#include <string>

#include <gtest/gtest.h>

#include "game/ui/item_purchase_dialog.h"
#include "game/ui/jarashi_purchase_dialog.h"
#include "game/ui/shop_layer.h"
#include "game/ui/sprites.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

class ShopLayerTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scene = runScene();
    shop = ShopLayer::create();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use shop without
    // checking it.
    ASSERT_NE(shop, nullptr);
    scene->addChild(shop);
    tick();
  }

  // Finds a button by its menu tag. Gate tags are 10 plus the level, so 11 is gate level 1.
  engine::MenuItem* button(int tag) const {
    return static_cast<engine::MenuItem*>(shop->getMenu()->getChildByTag(tag));
  }
  // The marks are children that stay on the button and are switched by visibility, so finding one
  // does not mean that it shows.
  bool marked(int tag, int mark) const { return button(tag)->getChildByTag(mark)->isVisible(); }

  // Scrolls the tab so that the button is on screen, then taps it.
  void tapButton(int tag) {
    engine::MenuItem* item = button(tag);
    // Moves the tab by the distance between the button's centre and the middle of the screen: a
    // button 300 units below the middle raises the tab by 300.
    shop->setPositionY(shop->getPositionY() + ui_test::kDesignHeight / 2 - centreOf(item).y);
    tap(item);
  }

  engine::Scene* scene = nullptr;
  ShopLayer* shop = nullptr;
};

// Locked and secret items differ. Gate 1 is locked but enabled, so a tap can still show its lock
// text, while gate 2 is disabled and carries neither mark.
TEST_F(ShopLayerTest, WithNothingBoughtOnlyTheFirstStepsAreOpen) {
  struct Case {
    int tag;
    bool enabled, purchased, locked;
  } cases[] = {
      {Sprites::generateGateTag(0), true, true, false},
      {Sprites::generateGateTag(1), true, false, true},  // 0 of 50 taps
      {Sprites::generateGateTag(2), false, false, false},
      {Sprites::generateGateTag(5), false, false, false},
      {Sprites::generateNekojarashiCaseTag(0), true, false, false},
      {Sprites::generateNekojarashiCaseTag(1), false, false, false},
      {Sprites::generateFacilityTag(0, 0), false, false, false},
      {Sprites::generateFacilityTag(10, 2), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(button(c.tag)->isEnabled(), c.enabled);
    EXPECT_EQ(marked(c.tag, Sprites::kPurchasedMarkTag), c.purchased);
    EXPECT_EQ(marked(c.tag, Sprites::kLockMarkTag), c.locked);
  }
  EXPECT_EQ(shop->getCountLabel()->getString(), "×0");
  EXPECT_EQ(shop->getCapacityLabel()->getString(), " (最大:0個)");
  // 44 grid buttons in 4 columns from 78 units up, the toy and share row above.
  const float gridLeft = button(10)->getPositionX(), gridRight = button(13)->getPositionX();
  // Tags 10 to 13 fill the first row, so 14 starts the second one: same x as 10, but lower.
  EXPECT_EQ(button(14)->getPositionX(), gridLeft);
  EXPECT_LT(gridLeft, gridRight);
  EXPECT_GT(button(10)->getPositionY(), button(14)->getPositionY());
  EXPECT_GT(shop->getContentSize().height, button(1)->getPositionY());
}

TEST_F(ShopLayerTest, AGatePurchaseByTapsSavesAtOnceAndPopsTheMarkWhenTheDialogCloses) {
  user()->setTapCount(50);  // unlocks level 1
  // Level 1 costs 500, which leaves the 100 checked below.
  giveCreatures(600);
  // The state was changed behind the tab's back, so the buttons have to be brought up to date
  // before the tap.
  shop->updateItemButtons();
  tapButton(11);
  ItemPurchaseDialog* dialog = shownDialog<ItemPurchaseDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getTag(), 11);
  // The shop holds the adapter for as long as the dialog is open; the count has to be back at 0
  // once it closes.
  EXPECT_EQ(shop->openAdapterCount(), 1u);
  EXPECT_EQ(dialog->getDescriptionLabel()->getString(), game()->getGateInfo(1)->getDesc());
  settle();
  EXPECT_FALSE(marked(11, Sprites::kPurchasedMarkTag));

  tap(dialog->getBuyButton());
  EXPECT_EQ(dialog->cancelled, 0);
  EXPECT_EQ(dialog->getParent(), nullptr);
  EXPECT_TRUE(game()->getGateInfo(1)->isPurchased());
  EXPECT_EQ(creatures(), 100u);
  EXPECT_EQ(shop->openAdapterCount(), 0u);
  engine::Node* mark = button(11)->getChildByTag(Sprites::kPurchasedMarkTag);
  EXPECT_TRUE(mark->isVisible());
  // The pop starts at five times the size and shrinks to 1, so this has to be read before
  // settle().
  EXPECT_FLOAT_EQ(mark->getScale(), 5.f);
  settle();
  EXPECT_FLOAT_EQ(mark->getScale(), 1.f);
  // Showing the tab again does not pop it again; the next level opened up.
  shop->setVisible(true);
  EXPECT_FLOAT_EQ(mark->getScale(), 1.f);
  EXPECT_TRUE(button(12)->isEnabled());

  restart();
  EXPECT_TRUE(game()->getGateInfo(1)->isPurchased());
  EXPECT_EQ(creatures(), 100u);
}

TEST_F(ShopLayerTest, ARefusedPurchaseShowsTheRefusalAndChangesNothing) {
  tapButton(Sprites::generateNekojarashiCaseTag(0));
  ItemPurchaseDialog* dialog = shownDialog<ItemPurchaseDialog>();
  ASSERT_NE(dialog, nullptr);
  settle();
  takeEffects();
  tap(dialog->getBuyButton());
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ng.mp3"});
  EXPECT_EQ(dialog->getParent(), scene);
  EXPECT_GT(dialog->getPriceLabel()->getNumberOfRunningActions(), 0u);
  EXPECT_FALSE(game()->getNekojarashiCaseInfo(0)->isPurchased());
  // A refused purchase must leave nothing waiting to be saved.
  EXPECT_FALSE(user()->isDirty());
  backKey();
  EXPECT_EQ(dialog->cancelled, 1);
  EXPECT_FALSE(marked(500, Sprites::kPurchasedMarkTag));
}

TEST_F(ShopLayerTest, ALockedItemShowsItsLockTextAndItsBuyButtonDoesNothing) {
  // Enough creatures for the price, so only the missing taps can stop this purchase.
  giveCreatures(10000);
  tapButton(11);
  ItemPurchaseDialog* dialog = shownDialog<ItemPurchaseDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getDescriptionLabel()->getString(), game()->getGateInfo(1)->getLockDesc());
  settle();
  takeEffects();
  tap(dialog->getBuyButton());
  // Silence sets a locked item apart from a refusal, which plays ng.mp3.
  EXPECT_TRUE(takeEffects().empty());
  EXPECT_FALSE(game()->getGateInfo(1)->isPurchased());
  EXPECT_EQ(dialog->getParent(), scene);
}

TEST_F(ShopLayerTest, TappingABoughtOrSecretItemOnlyBounces) {
  takeEffects();
  tapButton(10);  // level 0, always bought
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ok.mp3"});
  // The bounce begins slightly shrunk, and the value is read before the animation goes on.
  EXPECT_FLOAT_EQ(button(10)->getScale(), 0.95f);
  EXPECT_EQ(shownDialog<ModalLayer>(), nullptr);
  shop->onItemButtonClick(button(12));  // secret, called directly since it is disabled
  EXPECT_EQ(shownDialog<ModalLayer>(), nullptr);
}

TEST_F(ShopLayerTest, ToysAreBoughtOneAtATimeUntilTheCapacityIsReached) {
  // The two amounts pay for the case bought on the next line and for the one toy bought through
  // the dialog.
  giveCreatures(300 + 200);
  ASSERT_TRUE(game()->getNekojarashiCaseInfo(0)->purchase());  // room for one toy
  tapButton(Sprites::generateNekojarashiTag());
  JarashiPurchaseDialog* dialog = shownDialog<JarashiPurchaseDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getOwnedCountLabel()->getString(), "0 (最大:1個)");
  settle();
  tap(dialog->getBuyButton());
  EXPECT_EQ(game()->getNekojarashiInfo()->getCount(), 1);
  EXPECT_EQ(dialog->cancelled, 0);
  // A toy purchase leaves the dialog open so that another can follow, unlike a gate purchase,
  // which closes it. cancelled is 0 all the same.
  EXPECT_EQ(dialog->getParent(), scene);
  EXPECT_EQ(dialog->getOwnedCountLabel()->getString(), "1 (最大:1個)");
  // Lets the animations of the successful purchase finish, so the running actions counted later
  // come from the refusal alone.
  settle();

  giveCreatures(100000);
  takeEffects();
  tap(dialog->getBuyButton());
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ng.mp3"});
  EXPECT_EQ(game()->getNekojarashiInfo()->getCount(), 1);
  EXPECT_GT(dialog->getOwnedCountLabel()->getNumberOfRunningActions(), 0u);
  EXPECT_GT(dialog->getOwnedTitleLabel()->getNumberOfRunningActions(), 0u);
  // With plenty of creatures the capacity is what refuses, so the count and its title blink and
  // the price stays still.
  EXPECT_EQ(dialog->getPriceLabel()->getNumberOfRunningActions(), 0u);

  tap(dialog->getCloseButton());
  // The tab's own labels have caught up with the purchase by the time the dialog is closed.
  EXPECT_EQ(shop->getCountLabel()->getString(), "×1");
  EXPECT_EQ(shop->getCapacityLabel()->getString(), " (最大:1個)");
}

TEST_F(ShopLayerTest, ADialogThatCannotBeMadeShowsNothingAndKeepsNoAdapter) {
  // Without this frame neither the item dialog nor the toy dialog can be created. The shop then
  // has to let go of the adapter it made for the attempt, or openAdapterCount() would stay above
  // 0.
  engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName("popup_buy_status.png");
  tapButton(Sprites::generateNekojarashiCaseTag(0));
  tapButton(Sprites::generateNekojarashiTag());
  EXPECT_EQ(shownDialog<ModalLayer>(), nullptr);
  EXPECT_EQ(shop->openAdapterCount(), 0u);
  EXPECT_FALSE(ModalLayer::isVisibled());
  tick();
}

TEST_F(ShopLayerTest, TheBoostCountdownReplacesTheShareTitleWhileTheBonusRuns) {
  EXPECT_TRUE(shop->getShareTitle()->isVisible());
  EXPECT_FALSE(shop->getBoostLabel()->isVisible());
  game()->getIncentiveShare()->completed();
  // The labels are compared after a frame, because the tab follows the bonus state as it updates
  // and not at the moment of the change.
  tick();
  EXPECT_FALSE(shop->getShareTitle()->isVisible());
  EXPECT_TRUE(shop->getBoostLabel()->isVisible());
  EXPECT_EQ(shop->getBoostLabel()->getString(), "ブースト中！");
  // rfind with position 0 can only match at the start, so this checks the prefix and leaves the
  // changing time after it open.
  EXPECT_EQ(shop->getBoostTimeLabel()->getString().rfind("終了まで ", 0), 0u);
  // Clearing the stored bonus time ends the boost early, and the share title has to return on the
  // next frame.
  user()->setBonusTimeByShare(0);
  tick();
  EXPECT_TRUE(shop->getShareTitle()->isVisible());
  EXPECT_FALSE(shop->getBoostLabel()->isVisible());
  EXPECT_FALSE(shop->getBoostTimeLabel()->isVisible());
}

}  // namespace
