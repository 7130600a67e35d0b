// The purchase dialogs driven by simulated touches: what they show, what a
// purchase changes and saves, and how a refusal looks.
#include <string>

#include <gtest/gtest.h>

#include "game/state/text_util.h"
#include "game/ui/facility_purchase_dialog.h"
#include "game/ui/item_info_dialog.h"
#include "game/ui/sprites.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

// Gives an empty string for a null node or one without a display frame, so a comparison fails
// instead of crashing. The arrow count in the tutorial test relies on this, since it passes in
// every child of the panel.
std::string frameOf(const engine::Node* node) {
  return node && node->getDisplayFrame() ? node->getDisplayFrame()->getName() : "";
}

// Records what the close callback saw. cancelled starts at -1, a value outside the two the dialogs
// report, so "never closed" can be told from 0 (something was bought) and 1 (closed without a
// purchase).
struct CloseListener {
  int closes = 0;
  int cancelled = -1;
  void onClose(engine::Node* dialog) {
    ++closes;
    // The callback only gets a Node, and the cast holds because this listener is attached to modal
    // dialogs alone. Copying the flag here lets a test check the result without touching a dialog
    // that has already closed.
    cancelled = static_cast<ModalLayer*>(dialog)->cancelled;
  }
};

class PurchaseDialogsTest : public ui_test::UiTest {
 protected:
  // Attaches the listener before showing the dialog, then settles so that the entry animation is
  // over and the close button can be tapped. Tests that need the state before that moment must
  // create the dialog themselves.
  FacilityPurchaseDialog* openFacility(int facility) {
    FacilityPurchaseDialog* dialog = FacilityPurchaseDialog::createWithItemId(facility);
    // EXPECT is used because gtest's fatal ASSERT macros only compile in functions returning void.
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return nullptr;
    dialog->setOnCloseListener(&listener, &CloseListener::onClose);
    dialog->show(director()->getRunningScene());
    settle();
    return dialog;
  }
  // gtest builds a new fixture for each test, so the counts start fresh, but they add up over all
  // dialogs opened within one test.
  CloseListener listener;
};

TEST_F(PurchaseDialogsTest, AnUnownedFacilityIsASilhouetteWithQuestionMarks) {
  runScene();
  FacilityPurchaseDialog* dialog = openFacility(3);
  EXPECT_EQ(dialog->getNameLabel()->getString(), "？？？？");
  EXPECT_EQ(dialog->getDescriptionLabel()->getString(), "？？？？？？？？？？？？？？");
  // The silhouette is the normal picture tinted black, so the tint is what tells an unowned
  // facility from an owned one.
  EXPECT_EQ(dialog->getFacilityPicture()->getColor(), engine::Color3B(0, 0, 0));
  EXPECT_EQ(dialog->getOwnedCountLabel()->getString(), "0");
  EXPECT_EQ(dialog->getOwnedTitleLabel()->getString(), "所持数：");
  std::string price;
  // The expected text is built from the model's current price, so the test does not depend on the
  // configured number. The price is shown even while name and description are masked.
  TextUtil::seperateByComma(price, game()->getFacilityInfo(3)->getPrice());
  EXPECT_EQ(dialog->getPriceLabel()->getString(), "：" + price);
}

TEST_F(PurchaseDialogsTest, TheFirstUnitClosesTheDialogAndLaterUnitsKeepItOpenAndPulse) {
  runScene();
  // The first unit costs 15, which leaves 985 for the second one.
  giveCreatures(1000);
  FacilityPurchaseDialog* dialog = openFacility(0);
  // The close button has flown in to the panel's corner.
  ASSERT_TRUE(dialog->getCloseButton()->isVisible());
  const engine::Size panel = dialog->getPanel()->getContentSize();
  // The position is in the panel's own space, where (width, height) is the top right corner.
  EXPECT_EQ(dialog->getCloseButton()->getPosition(), engine::Vec2(panel.width, panel.height));
  EXPECT_NEAR(dialog->getCloseButton()->getRotation(), 0, 1e-3);

  tap(dialog->getBuyButton());
  EXPECT_EQ(game()->getFacilityInfo(0)->getCount(), 1);
  EXPECT_EQ(listener.closes, 1);
  EXPECT_EQ(listener.cancelled, 0);
  EXPECT_EQ(creatures(), 1000u - 15u);
  // Nothing was discarded beforehand, so the single entry also shows that opening the dialog
  // recorded no sound.
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ok.mp3"});
  tick();

  dialog = openFacility(0);
  EXPECT_EQ(dialog->getNameLabel()->getString(), game()->getFacilityInfo(0)->getName());
  EXPECT_NE(dialog->getFacilityPicture()->getColor(), engine::Color3B(0, 0, 0));
  // Taken before the tap, because buying raises the price and the last check compares the two.
  const unsigned long long secondPrice = game()->getFacilityInfo(0)->getPrice();
  tap(dialog->getBuyButton());
  // Still 1 from the first dialog: the second purchase did not call the listener.
  EXPECT_EQ(listener.closes, 1);
  EXPECT_NE(dialog->getParent(), nullptr);
  EXPECT_EQ(dialog->getOwnedCountLabel()->getString(), "2");
  // Checked before any settle(), which would let the pulse run out.
  EXPECT_GT(dialog->getOwnedCountLabel()->getNumberOfRunningActions(), 0u);
  std::string price;
  TextUtil::seperateByComma(price, game()->getFacilityInfo(0)->getPrice());
  EXPECT_EQ(dialog->getPriceLabel()->getString(), "：" + price);
  EXPECT_GT(game()->getFacilityInfo(0)->getPrice(), secondPrice);

  // Saved at once: a new process sees both units.
  restart();
  EXPECT_EQ(game()->getFacilityInfo(0)->getCount(), 2);
}

// No creatures are given here, so the price is what refuses. The dialog stays open, and its count
// icon and price label turn to their error look and back.
TEST_F(PurchaseDialogsTest, ARefusedPurchaseFlashesTheCountAndPaysNothing) {
  runScene();
  FacilityPurchaseDialog* dialog = openFacility(1);
  // Drops whatever was recorded so far, so that the next check sees only the sound of the tap.
  takeEffects();
  tap(dialog->getBuyButton());
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ng.mp3"});
  EXPECT_EQ(game()->getFacilityInfo(1)->getCount(), 0);
  EXPECT_EQ(listener.closes, 0);
  // Read from the dialog itself, since it is still open and the listener has not been called.
  EXPECT_EQ(dialog->cancelled, 1);
  EXPECT_GT(dialog->getPriceLabel()->getNumberOfRunningActions(), 0u);
  // Stops part way through the flash, while the error icon and the red tint are both showing.
  // Settling here would already bring back the normal look.
  tick(0.1f, 2);
  EXPECT_EQ(frameOf(dialog->getCountIcon()), "img_popup_count_error.png");
  EXPECT_GE(dialog->getPriceLabel()->getColor().r, 250);  // tinted red
  settle();
  EXPECT_EQ(frameOf(dialog->getCountIcon()), "img_popup_count.png");
  EXPECT_EQ(dialog->getPriceLabel()->getColor(), engine::Color3B(0, 0, 0));

  // Closed by its button: the listener sees no purchase.
  tap(dialog->getCloseButton());
  EXPECT_EQ(listener.closes, 1);
  EXPECT_EQ(listener.cancelled, 1);
}

TEST_F(PurchaseDialogsTest, AFacilityAtItsMaxIsNotSoldAgainAndTheCountBlinks) {
  const int max = init()->getFacility(0)->max;
  ASSERT_GT(max, 1);
  // Written straight into the user data before the dialog exists, so it opens with the facility
  // already at its cap.
  user()->setFacilityCount(0, max);
  runScene();
  // A large balance makes sure that the cap, not a lack of creatures, causes the refusal.
  giveCreatures(1000000000000ull);
  const unsigned long long before = creatures();
  FacilityPurchaseDialog* dialog = openFacility(0);
  takeEffects();
  tap(dialog->getBuyButton());
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ng.mp3"});
  EXPECT_EQ(game()->getFacilityInfo(0)->getCount(), max);
  EXPECT_EQ(creatures(), before) << "nothing paid";
  EXPECT_EQ(dialog->cancelled, 1);
  EXPECT_GT(dialog->getOwnedCountLabel()->getNumberOfRunningActions(), 0u);
  EXPECT_GT(dialog->getOwnedTitleLabel()->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(dialog->getPriceLabel()->getNumberOfRunningActions(), 0u) << "the price is not what refuses";
  tick(0.1f, 2);
  EXPECT_GE(dialog->getOwnedCountLabel()->getColor().r, 250);
}

TEST_F(PurchaseDialogsTest, BeforeTheCloseButtonArrivesOnlyTheBackKeyCloses) {
  runScene();
  // Does not use openFacility(), because its settle() would let the close button arrive.
  FacilityPurchaseDialog* dialog = FacilityPurchaseDialog::createWithItemId(2);
  dialog->setOnCloseListener(&listener, &CloseListener::onClose);
  dialog->show(director()->getRunningScene());
  tick();
  EXPECT_FALSE(dialog->getCloseButton()->isVisible());
  backKey();
  EXPECT_EQ(listener.closes, 1);
  // Asked of the class and not of this dialog, so it holds only when no modal layer counts as
  // shown.
  EXPECT_FALSE(ModalLayer::isVisibled());
}

TEST_F(PurchaseDialogsTest, TheLastFacilityCyclesItsPictureAndTheTutorialPointsAtTheFirstTwo) {
  runScene();
  user()->setFacilityCount(10, 1);
  giveCreatures(1000000000000000ULL);
  FacilityPurchaseDialog* dialog = openFacility(10);
  // With one unit owned the picture is K2; buying the second moves it on to K3.
  EXPECT_EQ(frameOf(dialog->getFacilityPicture()), "facilityK2.png");
  tap(dialog->getBuyButton());
  EXPECT_EQ(game()->getFacilityInfo(10)->getCount(), 2);
  EXPECT_EQ(frameOf(dialog->getFacilityPicture()), "facilityK3.png");
  // The width on screen is content width times scale, and it must stay within 200. The extra 0.01
  // allows for float rounding.
  EXPECT_LE(dialog->getFacilityPicture()->getContentSize().width * dialog->getFacilityPicture()->getScaleX(), 200.01f);
  dialog->close();

  // Must be set before the dialogs are created: they are never shown, so the arrow has to be in
  // the panel from creation.
  user()->setTutorialStep(5);
  FacilityPurchaseDialog* first = FacilityPurchaseDialog::createWithItemId(0);
  FacilityPurchaseDialog* third = FacilityPurchaseDialog::createWithItemId(2);
  auto arrows = [](FacilityPurchaseDialog* d) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (engine::Node* child : d->getPanel()->getChildren()) n += frameOf(child) == "arrow_for_cat.png";
    return n;
  };
  EXPECT_EQ(arrows(first), 1);
  EXPECT_EQ(arrows(third), 0);
}

TEST_F(PurchaseDialogsTest, TheItemInformationDialogOnlyCloses) {
  runScene();
  ItemInfoDialog* dialog = ItemInfoDialog::createWithInfo("item_hole1s.png", "巣窟", "説明", 1234567);
  ASSERT_NE(dialog, nullptr);
  dialog->setOnCloseListener(&listener, &CloseListener::onClose);
  dialog->show(director()->getRunningScene());
  settle();
  // With nothing to buy, the buy button and the owned count are null, so code using these getters
  // on this dialog has to check them.
  EXPECT_EQ(dialog->getBuyButton(), nullptr);
  EXPECT_EQ(dialog->getOwnedCountLabel(), nullptr);
  EXPECT_EQ(dialog->getPriceLabel()->getString(), "：1,234,567");
  EXPECT_EQ(dialog->getCloseButton()->getTag(), 0);
  takeEffects();
  tap(dialog->getCloseButton());
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ok.mp3"});
  EXPECT_EQ(listener.closes, 1);
  // Closing without a purchase reports 1, the same as leaving a purchase dialog unbought.
  EXPECT_EQ(listener.cancelled, 1);
}

}  // namespace
