/*
 * Builds a popup that shows one cat with its name and description. The factory checks and keeps
 * the level, and createView() uses it to look up the texts and choose a picture, giving null when
 * a needed part is missing. The pose is drawn afresh each time the view is built.
 */
#include "game/ui/cat_picture_book_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/state/game_data.h"
#include "game/state/rand.h"
#include "game/ui/sprites.h"
#include "game/ui/ui_text.h"
#include "platform/engine/menu.h"

namespace {

constexpr int kPoses = 7;
constexpr float kPoseMaxWidth = 190;
constexpr float kPoseX = 123, kPoseBaseY = 315;
const engine::Vec2 kNameAt(418, 381);
constexpr float kNameMaxWidth = 310;
constexpr float kTextSize = 32;
constexpr float kTextLeft = 40, kDescriptionTop = 263;

const char* const kPoseFormats[] = {"REZE_%d_eat_1.png", "REZE_%d_eat_2.png", "REZE_%d_hit_1.png",
                                    "REZE_%d_hit_2.png", "REZE_%d_walk_1.png", "REZE_%d_walk_2.png"};

}  // namespace

// Frame names count levels from 1, so level 0 with k = 2 gives REZE_1_hit_1.png and with k = 6
// REZE_1_normal.png.
std::string CatPictureBookDialog::poseFrame(int level, int k) {
  const char* format = k >= 0 && k < 6 ? kPoseFormats[k] : "REZE_%d_normal.png";
  char name[48];
  std::snprintf(name, sizeof name, format, level + 1);
  return name;
}

CatPictureBookDialog* CatPictureBookDialog::createWithCatLevel(int level) {
  auto* dialog = new CatPictureBookDialog();
  return finishCreate(dialog, dialog->initWithCatLevel(level));
}

bool CatPictureBookDialog::initWithCatLevel(int level) {
  if (level < 0 || level >= GameData::kCatLevels) return false;
  // Stored before ModalLayer::init(), as createView() depends on it.
  level_ = level;
  return ModalLayer::init();
}

engine::Node* CatPictureBookDialog::createView() {
  CatDetailInfo* detail = GameData::getInstance()->getCatDetailInfo(level_);
  panel_ = engine::Sprite::createWithSpriteFrameName("popup_buy_status.png");
  engine::Menu* menu = engine::Menu::create();
  engine::MenuItemSprite* close = Sprites::createPlainButton("close_btn.png", "close_btn_pressed.png");
  if (!detail || !panel_ || !menu || !close) return nullptr;
  panel_->setPosition(visibleCentre());
  const engine::Size size = panel_->getContentSize();

  // Scales the draw to 0-7 and cuts off the fraction: half the divisor gives 3.5 and so pose 3. A
  // result of exactly 7 still yields the normal pose, because poseFrame() accepts any k.
  const int k = static_cast<int>(Rand::getInstance()->draw() / 2147483647.0 * kPoses);
  pose_ = engine::Sprite::createWithSpriteFrameName(poseFrame(level_, k));
  engine::Label* name = ui_text::label(detail->getName(), kTextSize);
  const float width = size.width - 60;
  engine::Label* description =
      ui_text::wrapped(detail->getDescription(), kTextSize, width, engine::TextHAlignment::Left);
  if (!pose_ || !name || !description) return nullptr;

  ui_text::fitWidth(pose_, kPoseMaxWidth);
  // Uses the scaled height, so it must come after fitWidth(). A pose 200 high at scale 0.5 is
  // placed at 315 + 50 = 365.
  pose_->setPosition(kPoseX, kPoseBaseY + pose_->getContentSize().height * pose_->getScaleY() / 2);
  panel_->addChild(pose_);
  name->setPosition(kNameAt);
  ui_text::fitWidth(name, kNameMaxWidth);
  panel_->addChild(name);
  // Anchored at its top centre, the text keeps its upper edge in place and grows downward when
  // longer.
  description->setAnchorPoint(engine::Vec2(0.5f, 1));
  description->setPosition(kTextLeft + width / 2, kDescriptionTop);
  panel_->addChild(description);

  close->setTag(kCloseTag);
  // The callback holds a plain this, so the button must not outlive the dialog.
  close->setCallback([this](engine::Ref* sender) { menuButtonCallback(sender); });
  placeCloseButton(close, size);
  menu->setPosition(0, 0);
  menu->addChild(close);
  panel_->addChild(menu, 1);
  return panel_;
}

void CatPictureBookDialog::menuButtonCallback(engine::Ref*) { close(); }
