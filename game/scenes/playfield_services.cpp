/*
 * Provides the fallback services: pictures are built from sprite frames, and dialogs report that
 * none opened. Callers reach them through get(), which looks at the installed pointer on each
 * call.
 */
#include "game/scenes/playfield_services.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

constexpr int kCyclingFacility = 10;
constexpr int kMistFrames = 9;
constexpr float kMistFrameSeconds = 0.1f;

PlayfieldServices* installed = nullptr;

std::string facilityFrame(int id, int count) {
  char name[32];
  if (id == kCyclingFacility) {
    // The count cycles through three pictures: 4 gives 4 % 3 + 1 = 2, so facilityK2.png. Other ids
    // map to a letter, so 3 gives facilityD.png.
    std::snprintf(name, sizeof name, "facilityK%d.png", count % 3 + 1);
  } else {
    std::snprintf(name, sizeof name, "facility%c.png", static_cast<char>('A' + id));
  }
  return name;
}

}  // namespace

PlayfieldServices* PlayfieldServices::get() {
  static PlayfieldServices defaults;
  return installed ? installed : &defaults;
}

// Only the pointer is kept, so the services must outlive their installation.
void PlayfieldServices::install(PlayfieldServices* services) { installed = services; }

// No dialog opens, so the callback is dropped without being called.
bool PlayfieldServices::showFacilityPurchaseDialog(engine::Node*, int, DialogClosed) { return false; }

bool PlayfieldServices::showTutorialPopup(engine::Node*, int, PopupClosed) { return false; }

engine::Sprite* PlayfieldServices::getFacilitySprite(int id, int count) {
  // The bounds keep the letter within A to J, with the last id using the cycling pictures.
  if (id < 0 || id > kCyclingFacility) return nullptr;
  return engine::Sprite::createWithSpriteFrameName(facilityFrame(id, count));
}

engine::Sprite* PlayfieldServices::getMistSprite() {
  engine::Sprite* mist = engine::Sprite::createWithSpriteFrameName("noise_0.png");
  if (!mist) return nullptr;
  std::vector<engine::SpriteFrame*> frames;
  for (int i = 0; i < kMistFrames; ++i) {
    // Frames that are not found are skipped, and the rest still animate.
    if (engine::SpriteFrame* f = engine::resolveSpriteFrame("noise_" + std::to_string(i) + ".png")) frames.push_back(f);
  }
  mist->runAction(engine::RepeatForever::create(engine::Animate::create(engine::Animation::create(frames, kMistFrameSeconds))));
  return mist;
}

engine::Sprite* PlayfieldServices::createTutorialArrow() {
  return engine::Sprite::createWithSpriteFrameName("arrow_for_cat.png");
}

engine::Sprite* PlayfieldServices::createTutorialArrowForCat() {
  return engine::Sprite::createWithSpriteFrameName("arrow_for_cat.png");
}
