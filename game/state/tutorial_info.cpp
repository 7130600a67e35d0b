/*
 * Drives the tutorial's progress, which lives in UserData rather than here, so every TutorialInfo
 * object sees the same step. Bonus amounts and messages come from InitData, and granted bonuses
 * are added to the player's other-bonus count. Only nextStep() saves; the other changes wait in
 * memory for a later save.
 */
#include "game/state/tutorial_info.h"

#include "game/state/init_data.h"
#include "game/state/user_data.h"
#include "platform/engine/notification_center.h"

int TutorialInfo::getStep() const { return UserData::getInstance()->getTutorialStep(); }

bool TutorialInfo::isDone() const { return getStep() == kDoneStep; }

void TutorialInfo::nextStep() {
  if (isDone()) return;
  UserData* user = UserData::getInstance();
  // The step is stored and saved before the notification goes out, so a listener that asks for the
  // step gets the new one.
  user->setTutorialStep(user->getTutorialStep() + 1);
  user->saveIfChanged();
  engine::NotificationCenter::getInstance()->postNotification("clear_tutorial_step");
}

bool TutorialInfo::catInRoom() const {
  const int step = getStep();
  return step >= 8 && step <= 10;
}

bool TutorialInfo::existsBonus(int i) const {
  const TutorialData* bonus = InitData::getInstance()->getTutorialData(i);
  // A missing entry, an amount of zero or less, or an empty message all count as no bonus.
  return bonus && bonus->bonus > 0 && !bonus->message.empty();
}

std::string TutorialInfo::getTutorialBonusMessage(int i) const {
  const TutorialData* bonus = InitData::getInstance()->getTutorialData(i);
  return bonus ? bonus->message : std::string();
}

int TutorialInfo::getTutorialBonus(int i) const {
  const TutorialData* bonus = InitData::getInstance()->getTutorialData(i);
  return bonus ? bonus->bonus : 0;
}

void TutorialInfo::giveClearBonus(int i) {
  // This check also guarantees a positive amount, so the cast to unsigned below cannot wrap.
  if (!existsBonus(i)) return;
  UserData* user = UserData::getInstance();
  user->setOtherBonus(user->getOtherBonus() + static_cast<unsigned long long>(getTutorialBonus(i)));
}

void TutorialInfo::giveInitBonus() {
  UserData* user = UserData::getInstance();
  user->setOtherBonus(user->getOtherBonus() + 1);
}

void TutorialInfo::makeFirstCatHistory(int64_t t) {
  UserData* user = UserData::getInstance();
  // Any stored visit stops the method, so a repeated call neither counts the cat twice nor adds a
  // second record.
  if (user->getCatHistory(0)) return;
  user->setCatVisitedCount(user->getCatVisitedCount() + 1);
  user->putCatHistory(t, 0, false, 0, false);
}
