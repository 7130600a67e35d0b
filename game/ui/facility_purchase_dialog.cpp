/*
 * Runs the popup for buying units of one facility, which stays partly hidden until the first unit
 * is owned. createView() fills the panel from the facility's current data, and the close button
 * stays invisible until the enter animation ends and sends it flying in. buy() settles a purchase
 * and then either closes the dialog or refreshes the price and count in place.
 */
#include "game/ui/facility_purchase_dialog.h"

#include <string>

#include "game/state/game_data.h"
#include "game/ui/sound_manager.h"
#include "game/ui/sprites.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"

namespace {

constexpr int kLastFacility = 10;
constexpr int kSilhouetteFacility = 9;
constexpr int kSilhouetteUnits = 5;
constexpr float kPictureMaxWidth = 200;
constexpr float kPictureX = 123;
constexpr float kPictureBaseY = 310;
const char kUnknownName[] = "？？？？";
const char kUnknownDesc[] = "？？？？？？？？？？？？？？";
constexpr float kCloseFlySeconds = 0.2f, kCloseWaitSeconds = 0.1f, kCloseTurnSeconds = 0.3f;
constexpr float kCloseTilt = 45.f, kCloseTurnRate = 3.f;
constexpr float kArrowBelowPanel = -30;

FacilityInfo* facilityInfo(int f) { return GameData::getInstance()->getFacilityInfo(f); }

}  // namespace

FacilityPurchaseDialog* FacilityPurchaseDialog::createWithItemId(int facility) {
  auto* dialog = new FacilityPurchaseDialog();
  return finishCreate(dialog, dialog->initWithItemId(facility));
}

bool FacilityPurchaseDialog::initWithItemId(int facility) {
  // Later methods use facilityInfo(facility_) without a null check and rely on this test.
  if (facility < 0 || facility > kLastFacility || !facilityInfo(facility)) return false;
  facility_ = facility;
  return ModalLayer::init();
}

bool FacilityPurchaseDialog::placePicture() {
  const int count = facilityInfo(facility_)->getCount();
  // Facility 9 keeps its shadow picture for counts 0 to 4, the others only at 0. With no units the
  // shadow is also tinted black.
  const int shadowBelow = facility_ == kSilhouetteFacility ? kSilhouetteUnits : 1;
  engine::Sprite* picture = count < shadowBelow ? Sprites::getFacilityShadowSprite(facility_, count)
                                                : Sprites::getFacilitySprite(facility_, count);
  if (!picture) return false;
  if (count == 0) picture->setColor(engine::Color3B(0, 0, 0));
  const float width = picture->getContentSize().width;
  // Wide pictures are shrunk only: 250 becomes 200 at scale 0.8, while narrower ones keep their
  // size.
  if (width > kPictureMaxWidth) picture->setScale(kPictureMaxWidth / width);
  const float height = picture->getContentSize().height * picture->getScaleY();
  picture->setPosition(kPictureX, kPictureBaseY + height / 2);
  // The old picture goes only once its replacement has loaded, so a failed load leaves the panel
  // as it was.
  if (picture_) picture_->removeFromParent();
  picture_ = picture;
  getPanel()->addChild(picture_);
  return true;
}

engine::Node* FacilityPurchaseDialog::createView() {
  if (!buildPanel() || !placePicture()) return nullptr;
  FacilityInfo* info = facilityInfo(facility_);
  const bool owned = info->getCount() > 0;
  addName(owned ? info->getName() : kUnknownName);
  addPrice(info->getPrice());
  addOwnedLine(std::to_string(info->getCount()));
  addDescription(owned ? info->getDescription() : kUnknownDesc);
  addBuyButton(false);
  addCloseButton(kCloseTag);
  if (!complete()) return nullptr;
  // Refreshes price and count without animation while the dialog is still being built.
  updateView(false);
  getCloseButton()->setVisible(false);
  addTutorialArrow();
  return getPanel();
}

void FacilityPurchaseDialog::addTutorialArrow() {
  const int step = GameData::getInstance()->getTutorialInfo()->getStep();
  // The arrow appears only for facilities 0 and 1, at tutorial step 5 or 12, while no unit is
  // owned.
  if (facility_ > 1 || (step != 5 && step != 12) || facilityInfo(facility_)->getCount() != 0) return;
  // A missing arrow picture is tolerated; the dialog opens without it.
  if (engine::Sprite* arrow = Sprites::createTutorialArrow()) {
    arrow->setPosition(panelSize().width / 2, kArrowBelowPanel);
    getPanel()->addChild(arrow);
  }
}

engine::Action* FacilityPurchaseDialog::createEnterAction(engine::Node* view) {
  // The cast relies on the base class returning an action of finite length, which a sequence needs
  // in order to reach the callback.
  auto* enter = static_cast<engine::FiniteTimeAction*>(ModalLayer::createEnterAction(view));
  return engine::Sequence::create({enter, engine::CallFunc::create([this] { onEnterActionFinished(); })});
}

void FacilityPurchaseDialog::onEnterActionFinished() {
  engine::MenuItem* button = getCloseButton();
  const engine::Size size = panelSize();
  const float visibleWidth = engine::Director::getInstance()->getVisibleSize().width;
  // Starts out to the right, tilted by 45 degrees, and becomes visible only once placed there. It
  // flies to the panel's top right corner in 0.2 s, waits 0.1 s, then turns back by 45 degrees to
  // stand upright after 0.6 s in all.
  button->setPosition(visibleWidth + button->getContentSize().width, size.height);
  button->setRotation(kCloseTilt);
  button->setVisible(true);
  button->runAction(engine::Sequence::create(
      {engine::MoveTo::create(kCloseFlySeconds, engine::Vec2(size.width, size.height)),
       engine::DelayTime::create(kCloseWaitSeconds),
       engine::EaseInOut::create(engine::RotateBy::create(kCloseTurnSeconds, -kCloseTilt), kCloseTurnRate)}));
}

void FacilityPurchaseDialog::updateView(bool animate) {
  FacilityInfo* info = facilityInfo(facility_);
  setPrice(info->getPrice());
  updateOwnedCount(std::to_string(info->getCount()), animate);
}

void FacilityPurchaseDialog::buy() {
  FacilityInfo* info = facilityInfo(facility_);
  // The purchase itself does not check "max": at max the dialog refuses.
  if (info->isSoldOut()) {
    SoundManager::getInstance()->playSeNg();
    insufficientCapacity();
    return;
  }
  // When the purchase does not go through, the picture, price and count stay as they are.
  if (!settlePurchase(info->purchase())) return;
  // The first unit reveals the real name and description, but only createView() sets those texts.
  // Closing here avoids leaving the question marks on show; the next opening has the real ones.
  if (info->getCount() == 1) {
    close();
    return;
  }
  // Only facility 10 has its picture rebuilt for the new count while the dialog stays open.
  if (facility_ == kLastFacility) placePicture();
  updateView(true);
}
