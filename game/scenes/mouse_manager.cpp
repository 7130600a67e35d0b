/*
 * Recycles creatures through three lists of counted references. Birth takes the front of the free
 * list or makes a new creature while the total is below the limit; killing or dropping one moves
 * it to the dying list and runs an action whose last step puts it on the free list. Loops that may
 * kill go over a snapshot, because killing erases from the living list. Birth and reordering also
 * refresh how often each creature may speak.
 */
#include "game/scenes/mouse_manager.h"

#include <algorithm>
#include <cmath>

#include "game/scenes/scene_random.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"

namespace {
constexpr float kKillFadeSeconds = 0.5f;
constexpr float kFallSeconds = 1.f;
constexpr float kEaseRate = 1.5f;
constexpr float kFallEaseRate = 2.f;
constexpr float kVoiceQuietest = 20.f;
constexpr float kVoiceSpread = 180.f;
}  // namespace

MouseManager::MouseManager(engine::Node* parent, const engine::Rect& cage, int max, float scale, bool voice)
    : parent_(parent), cage_(cage), max_(max), scale_(scale), voice_(voice) {}

MouseManager::~MouseManager() {
  // The creatures may outlive the pool in the node tree; they must not call
  // back into it.
  for (List* list : {&living_, &dying_}) {
    for (auto& m : *list) m->stopAllActions();
  }
}

// Erasing drops the list's reference, so a caller that still needs the creature takes its own
// RefPtr first. The result tells whether the creature was in that list, which is how the callers
// ignore strangers and repeats.
bool MouseManager::take(List& list, Mouse* mouse) {
  auto it = std::find_if(list.begin(), list.end(), [mouse](const engine::RefPtr<Mouse>& m) { return m.get() == mouse; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

bool MouseManager::isLiving(const Mouse* mouse) const {
  return std::any_of(living_.begin(), living_.end(), [mouse](const engine::RefPtr<Mouse>& m) { return m.get() == mouse; });
}

// Raw pointers stay valid while a loop kills, because a killed creature is then held by the dying
// list.
std::vector<Mouse*> MouseManager::livingSnapshot() const {
  std::vector<Mouse*> out;
  out.reserve(living_.size());
  for (const auto& m : living_) out.push_back(m.get());
  return out;
}

Mouse* MouseManager::boreMouse(const engine::Vec2& p) {
  engine::RefPtr<Mouse> mouse;
  if (!free_.empty()) {
    mouse = free_.front();
    free_.erase(free_.begin());
  } else {
    int total = static_cast<int>(living_.size() + dying_.size() + free_.size());
    if (total >= max_) return nullptr;
    mouse = Mouse::create();
    if (!mouse) return nullptr;
    mouse->setCage(&cage_);
    // Nothing leaves the three lists for good, so the total before adding is a fresh number: the
    // first creature gets 10000, the second 10001.
    mouse->setTag(kFirstTag + total);
    ++made_;
  }
  living_.push_back(mouse);
  mouse->setPosition(p);
  mouse->setLiving(true);
  // A wait of no length starts the behaviour chain, so the completion handling decides the first
  // real move.
  mouse->wait(0.f);
  mouse->setScale(scale_);
  setVoiceTime(mouse.get(), true);
  // A recycled creature lost its parent when it was freed, so it has to be added again.
  if (parent_ && !mouse->getParent()) parent_->addChild(mouse.get());
  return mouse.get();
}

Mouse* MouseManager::boreMouseSomewhere() {
  float u = static_cast<float>(scene_random::unit());
  float v = static_cast<float>(scene_random::unit());
  return boreMouse(engine::Vec2(cage_.getMinX() + u * cage_.size.width, cage_.getMinY() + v * cage_.size.height));
}

void MouseManager::moveToFree(Mouse* mouse) {
  // Leaving the dying list and the parent drops both of their references; this one keeps the
  // creature alive until the free list holds it.
  engine::RefPtr<Mouse> keep(mouse);
  if (!take(dying_, mouse)) return;
  mouse->removeFromParentAndCleanup(true);
  mouse->setLiving(false);
  free_.push_back(keep);
}

// The callback captures plain pointers to the pool and the creature. The dying list keeps the
// creature alive meanwhile, and the destructor stops the action before the pool goes.
void MouseManager::retireAfter(Mouse* mouse, engine::FiniteTimeAction* action) {
  mouse->runAction(engine::Sequence::create({action, engine::CallFunc::create([this, mouse] { moveToFree(mouse); })}));
}

void MouseManager::killMouse(Mouse* mouse) {
  if (!mouse) return;
  engine::RefPtr<Mouse> keep(mouse);
  if (!take(living_, mouse)) return;
  dying_.push_back(keep);
  retireAfter(mouse, engine::EaseIn::create(engine::FadeOut::create(kKillFadeSeconds), kEaseRate));
}

void MouseManager::fallMouse(Mouse* mouse) {
  if (!mouse) return;
  engine::RefPtr<Mouse> keep(mouse);
  if (!take(living_, mouse)) return;
  dying_.push_back(keep);
  // Must come before the retirement action: surprise() stops all actions and would otherwise
  // cancel it, leaving the creature in the dying list.
  mouse->surprise();
  float spin = scene_random::uniform(-90.f, 90.f);
  retireAfter(mouse, engine::EaseIn::create(
                         engine::Spawn::create({engine::JumpBy::create(kFallSeconds, engine::Vec2(0.f, -100.f), 10.f, 1),
                                                engine::FadeOut::create(kFallSeconds),
                                                engine::RotateBy::create(kFallSeconds, spin)}),
                         kFallEaseRate));
}

void MouseManager::fallLowerMouse() {
  for (Mouse* m : livingSnapshot()) {
    // Creatures whose tag divides by four, such as 10000 and 10004, stay up even at the cage
    // floor.
    if (m->getPositionY() <= cage_.getMinY() && m->getTag() % 4 != 0) fallMouse(m);
  }
}

void MouseManager::killMouseOutsideRect(const engine::Rect* rect) {
  if (!rect) return;
  for (Mouse* m : livingSnapshot()) {
    if (!rect->containsPoint(m->getPosition())) killMouse(m);
  }
}

void MouseManager::surpriseAllMice() {
  for (Mouse* m : livingSnapshot()) m->surprise();
}

void MouseManager::reorderMouse() {
  float height = parent_ ? parent_->getContentSize().height : 0.f;
  for (Mouse* m : livingSnapshot()) {
    // Lower creatures get a higher z: with a parent 480 high, y 100 gives 380 and y 300 gives 180.
    int z = static_cast<int>(height - m->getPositionY());
    if (m->getParent() && m->getZOrder() != z) m->getParent()->reorderChild(m, z);
    setVoiceTime(m, false);
  }
}

void MouseManager::releaseFrozenMouse(Mouse* mouse) {
  // Stopping the actions of a dying creature would also stop its retirement, so only living ones
  // pass.
  if (!mouse || !isLiving(mouse)) return;
  mouse->stopAllActions();
  mouse->wait();
}

Mouse* MouseManager::findDeliciousMouse() const {
  size_t n = living_.size();
  for (size_t i = 0; i < n; ++i) {
    // Draws with repetition, so null can come back although some creature is inside the cage. The
    // minimum keeps a draw of exactly 1 within the list.
    size_t pick = std::min(n - 1, static_cast<size_t>(scene_random::unit() * static_cast<double>(n)));
    Mouse* m = living_[pick].get();
    if (cage_.containsPoint(m->getPosition())) return m;
  }
  return nullptr;
}

// Births append to the living list, recycled creatures included, so the front has lived longest.
Mouse* MouseManager::getOldestMouse() const { return living_.empty() ? nullptr : living_.front().get(); }

Mouse* MouseManager::getNewestMouse() const {
  for (auto it = living_.rbegin(); it != living_.rend(); ++it) {
    // The marker equals kAppear only while an appearance's completion is being handled, so a
    // listener asking at that moment gets another creature than the one just arriving.
    if ((*it)->getCompletedMarker() != Mouse::kAppear) return it->get();
  }
  return nullptr;
}

void MouseManager::setVoiceTime(Mouse* mouse, bool first) {
  if (!voice_ || max_ <= 0 || !mouse) return;
  // The longest pause grows with the crowd: 5 living of 10 give 20 + 0.5 * 180 = 110 seconds, a
  // full pool 200.
  float upper = kVoiceQuietest + static_cast<float>(living_.size()) / static_cast<float>(max_) * kVoiceSpread;
  if (first) {
    // A newborn also restarts its voice timer; later refreshes change only the range.
    mouse->settingVoice(0.f, upper);
  } else {
    mouse->setVoiceTime(0.f, upper);
  }
}
