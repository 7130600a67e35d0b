/*
 * Lays out the shop from the bottom up and keeps it in step with the game state. init places each
 * block on the top edge of the one before, so its steps cannot be reordered. Taps are told apart
 * by the button's tag, which leads through item_catalog to the state and adapter of an item. An
 * opened dialog reports back to onCloseDialog, which frees the adapter and refreshes the marks.
 * The share bonus is polled in gameLogic while the layer is on stage.
 */
#include "game/ui/shop_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/state/game_data.h"
#include "game/state/text_util.h"
#include "game/ui/button_feedback.h"
#include "game/ui/item_catalog.h"
#include "game/ui/item_purchase_dialog.h"
#include "game/ui/jarashi_purchase_dialog.h"
#include "game/ui/share_dialog.h"
#include "game/ui/sprites.h"
#include "game/ui/sound_manager.h"
#include "game/ui/ui_text.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/sprite_batch_node.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

const char kLogicKey[] = "shop_game_logic";
constexpr int kColumns = 4;
constexpr float kGridBase = 78;
constexpr float kMargin = 10;
constexpr float kCapacitySize = 22, kCountSize = 36, kBoostTimeSize = 20, kBoostSize = 24;
const engine::Color3B kBlack(0, 0, 0);
const engine::Color3B kRed(255, 0, 0);
const char kBoostText[] = "ブースト中！";
constexpr float kMarkPopScale = 5.f, kMarkPopSeconds = 0.5f;

GameData* game() { return GameData::getInstance(); }

// Upper edge in the parent's coordinates, so results compare only between nodes whose parents
// share an origin.
float top(const engine::Node* node) {
  const engine::Rect box = node->boundingBox();
  return box.origin.y + box.size.height;
}

}  // namespace

ShopLayer* ShopLayer::create() {
  auto* layer = new ShopLayer();
  return engine::autoreleased(layer, layer->init());
}

ShopLayer::~ShopLayer() = default;

bool ShopLayer::init() {
  if (!Layer::init()) return false;
  engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
  // The sheets must be loaded first, since the sprites below are looked up by frame name.
  for (const char* sheet : {"game.plist", "popup.plist", "shop.plist"}) frames->addSpriteFramesWithFile(sheet);
  headers_ = engine::SpriteBatchNode::create("game.png", 29);
  menu_ = ScrollMenu::create();
  if (!headers_ || !menu_) return false;
  addChild(headers_);
  menu_->setPosition(0, 0);
  addChild(menu_);

  // Only the width of the initial size is used; the height is replaced at the end of init, once
  // the content is known.
  const float width = getContentSize().width;
  float gridTop = 0;
  if (!createGrid(width, &gridTop)) return false;
  updateItemButtons();
  engine::Sprite* powerUp = addHeader("bar_power_up_item.png", width, gridTop + 10);
  if (!powerUp || !createSpecialRow(width, top(powerUp) + 10)) return false;
  // The boost label is the highest node of the row. It is still hidden at this point, but its box
  // reserves the space, so the header does not have to move when a bonus starts.
  engine::Sprite* special = addHeader("bar_special_item.png", width, top(boostLabel_) + 20);
  if (!special) return false;
  setContentSize(engine::Size(width, top(special) + 10));
  return true;
}

// Anchored at the bottom centre, so lowerEdge is where the picture starts. The header goes into
// headers_, which stays at the layer's origin; that is why top() of a header can be used directly
// as a layer height.
engine::Sprite* ShopLayer::addHeader(const char* frame, float width, float lowerEdge) {
  engine::Sprite* header = engine::Sprite::createWithSpriteFrameName(frame);
  if (!header) return nullptr;
  header->setAnchorPoint(engine::Vec2(0.5f, 0));
  header->setPosition(width / 2, lowerEdge);
  headers_->addChild(header);
  return header;
}

// Works in two passes: the first adds the buttons and finds the largest width and height, the
// second places them all in cells of that size. One missing button fails the whole grid.
bool ShopLayer::createGrid(float width, float* gridTop) {
  std::vector<engine::MenuItemSprite*> buttons = item_catalog::createGridButtons();
  float widest = 0, tallest = 0;
  for (engine::MenuItemSprite* button : buttons) {
    if (!button) return false;
    item_catalog::ItemState state;
    item_catalog::stateForTag(button->getTag(), &state);
    button->setEnabled(!state.secret);
    button->setCallback([this](engine::Ref* sender) { onItemButtonClick(sender); });
    menu_->addChild(button);
    widest = std::max(widest, button->getContentSize().width);
    tallest = std::max(tallest, button->getContentSize().height);
  }
  // Rounds up, so a part-filled row counts: 9 buttons in 4 columns make 3 rows.
  const int rows = (static_cast<int>(buttons.size()) + kColumns - 1) / kColumns;
  // The space left between columns is used between rows as well. A width of 640 and buttons 140
  // wide give (620 - 560) / 3 = 20.
  const float gap = (width - 20 - kColumns * widest) / (kColumns - 1);
  // The last 20 is a margin of 10 above and below. With 3 rows of 150 and a gap of 20 the height
  // is 40 + 450 + 20 = 510.
  const float gridHeight = (rows - 1) * gap + rows * tallest + 20;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // Centres each button in a quarter of the inner width: for 640 the first column lies at 155 *
    // 0.5 + 10 = 87.5, floored to 87.
    const float x = (width - 20) / kColumns * (i % kColumns + 0.5f) + kMargin;
    // Heights grow upwards, so the first row is the highest. With the numbers above it is centred
    // at 78 + 510 - 10 - 75 = 503, the next one 170 lower at 333.
    const float y = kGridBase + gridHeight - kMargin - tallest / 2 - (tallest + gap) * (i / kColumns);
    buttons[i]->setPosition(std::floor(x), std::floor(y));
  }
  *gridTop = kGridBase + gridHeight;
  return true;
}

// Places the toy and share buttons on rowBase and stacks their labels above. All nodes are made
// and checked before the first is added, so a missing one leaves no half-built row.
bool ShopLayer::createSpecialRow(float width, float rowBase) {
  engine::MenuItemSprite* share = Sprites::createShareButton();
  engine::MenuItemSprite* toy = Sprites::createNekojarashiButton();
  machineTitle_ = engine::Sprite::createWithSpriteFrameName("img_title_machine.png");
  shareTitle_ = engine::Sprite::createWithSpriteFrameName("img_title_share.png");
  capacityLabel_ = ui_text::label("", kCapacitySize, kBlack);
  countLabel_ = ui_text::label("", kCountSize, kBlack);
  // Starts with a real text so that the label already has its height; the boost label and, through
  // it, the next header are placed by its top edge.
  boostTimeLabel_ = ui_text::label(kBoostText, kBoostTimeSize, kRed);
  boostLabel_ = ui_text::label(kBoostText, kBoostSize, kRed);
  if (!share || !toy || !machineTitle_ || !shareTitle_ || !capacityLabel_ || !countLabel_ || !boostTimeLabel_ ||
      !boostLabel_) {
    return false;
  }
  share->setCallback([this](engine::Ref* sender) { onShareButtonClick(sender); });
  toy->setCallback([this](engine::Ref* sender) { onItemButtonClick(sender); });
  const engine::Size shareSize = share->getContentSize();
  const engine::Size toySize = toy->getContentSize();
  share->setPosition(width * 3 / 4, rowBase + shareSize.height / 2);
  // Puts the toy's right edge at a third of the width: for 600 and a toy 120 wide the centre is
  // 140 and the edge 200, where the two labels begin.
  toy->setPosition(width / 3 - toySize.width / 2, rowBase + toySize.height / 2);
  menu_->addChild(share);
  menu_->addChild(toy);

  const float toyRight = toy->getPositionX() + toySize.width / 2;
  capacityLabel_->setAnchorPoint(engine::Vec2(0, 0));
  capacityLabel_->setPosition(toyRight, rowBase + 5);
  addChild(capacityLabel_);
  // Must come before the count label is placed, because that position depends on the height of the
  // capacity label, which was created empty.
  updateJarashiCount();
  countLabel_->setAnchorPoint(engine::Vec2(0, 0));
  countLabel_->setPosition(toyRight, top(capacityLabel_) + 5);
  addChild(countLabel_);

  const float titleBase = rowBase + toySize.height + 5;
  machineTitle_->setAnchorPoint(engine::Vec2(0.5f, 0));
  machineTitle_->setPosition(toy->getPositionX(), titleBase);
  addChild(machineTitle_);
  shareTitle_->setAnchorPoint(engine::Vec2(0.5f, 0));
  shareTitle_->setPosition(share->getPositionX(), titleBase);
  addChild(shareTitle_);
  boostTimeLabel_->setAnchorPoint(engine::Vec2(0.5f, 0));
  boostTimeLabel_->setPosition(share->getPositionX(), titleBase);
  addChild(boostTimeLabel_);
  boostLabel_->setAnchorPoint(engine::Vec2(0.5f, 0));
  boostLabel_->setPosition(share->getPositionX(), top(boostTimeLabel_) + 4);
  boostLabel_->setVisible(false);
  addChild(boostLabel_);

  // The title and the countdown share one place, so just one of them shows. The boost label above
  // stays hidden until gameLogic first finds the bonus running.
  const bool bonus = game()->getIncentiveShare()->inBonusTime();
  shareTitle_->setVisible(!bonus);
  boostTimeLabel_->setVisible(bonus);
  return true;
}

void ShopLayer::setVisible(bool visible) {
  Layer::setVisible(visible);
  // Hiding needs no refresh; showing the tab catches up with whatever changed in the meantime.
  if (!visible) return;
  updateItemButtons();
  updateJarashiCount();
}

void ShopLayer::onEnter() {
  Layer::onEnter();
  // Scheduled under a key so that onExit can remove exactly this callback; each entry is then
  // paired with one removal.
  schedule([this](float dt) { gameLogic(dt); }, kLogicKey);
}

void ShopLayer::onExit() {
  unschedule(kLogicKey);
  Layer::onExit();
}

void ShopLayer::updateItemButtons() {
  // The layer may be asked to refresh before init has made the menu.
  if (!menu_) return;
  for (engine::Node* child : menu_->getChildren()) {
    auto* button = dynamic_cast<engine::MenuItem*>(child);
    engine::Node* purchasedMark = child->getChildByTag(Sprites::kPurchasedMarkTag);
    engine::Node* lockMark = child->getChildByTag(Sprites::kLockMarkTag);
    item_catalog::ItemState state;
    // The menu also holds the toy and share buttons. A child without both marks or without an item
    // state is left as it is.
    if (!button || !purchasedMark || !lockMark || !item_catalog::stateForTag(child->getTag(), &state)) continue;
    button->setEnabled(!state.secret);
    // Read before the mark's visibility changes below, so the animation runs only when a mark
    // newly appears and not on every refresh.
    const bool popIn = !purchasedMark->isVisible() && state.purchased;
    purchasedMark->setVisible(state.purchased);
    // A secret item shows no lock, even when it is locked.
    lockMark->setVisible(state.locked && !state.secret);
    if (popIn) {
      // The mark starts at five times its size and bounces down to normal within half a second.
      purchasedMark->setScale(kMarkPopScale);
      purchasedMark->runAction(engine::EaseBounceOut::create(engine::ScaleTo::create(kMarkPopSeconds, 1.f)));
    }
  }
}

// Each label is checked by itself, so a call during set-up fills only what already exists.
void ShopLayer::updateJarashiCount() {
  NekojarashiInfo* toy = game()->getNekojarashiInfo();
  char text[64];
  if (countLabel_) {
    std::snprintf(text, sizeof text, "×%d", toy->getCount());
    countLabel_->setString(text);
  }
  if (capacityLabel_) {
    std::snprintf(text, sizeof text, " (最大:%d個)", toy->getMax());
    capacityLabel_->setString(text);
  }
}

// While the bonus runs, the countdown is rewritten on every call. bonusShown_ holds the previous
// answer, so the title is brought back once, on the first call after the bonus ended.
void ShopLayer::gameLogic(float) {
  IncentiveShare* share = game()->getIncentiveShare();
  const bool bonus = share->inBonusTime();
  if (bonus) {
    std::string remaining;
    TextUtil::formatTimeString(remaining, static_cast<int64_t>(share->getRemainingBonusTime()));
    boostLabel_->setString(kBoostText);
    boostLabel_->setColor(kRed);
    boostTimeLabel_->setString("終了まで " + remaining);
    boostLabel_->setVisible(true);
    boostTimeLabel_->setVisible(true);
    shareTitle_->setVisible(false);
  } else if (bonusShown_) {
    boostLabel_->setVisible(false);
    boostTimeLabel_->setVisible(false);
    shareTitle_->setVisible(true);
  }
  bonusShown_ = bonus;
}

// Sound and bounce come before any check, so a tap that opens nothing still gets an answer. The
// sender must be a menu item, because the cast is unchecked.
void ShopLayer::onItemButtonClick(engine::Ref* sender) {
  auto* button = static_cast<engine::MenuItem*>(sender);
  SoundManager::getInstance()->playSeTap();
  button_feedback::bounce(button);
  const int tag = button->getTag();
  ModalLayer* dialog = nullptr;
  std::unique_ptr<DialogItemAdapter> adapter;
  switch (Sprites::getItemTypeFromTag(tag)) {
    case Sprites::kItemNekojarashi:
      dialog = JarashiPurchaseDialog::create();
      break;
    case Sprites::kItemGate:
    case Sprites::kItemFacility:
    case Sprites::kItemCase: {
      item_catalog::ItemState state;
      // Secret and purchased items stop here. A locked one goes on, and its dialog opens with the
      // adapter's lock state.
      if (!item_catalog::stateForTag(tag, &state) || state.secret || state.purchased) return;
      adapter = item_catalog::adapterForTag(tag);
      if (!adapter) return;
      // The dialog gets a plain pointer, so the adapter has to outlive it.
      dialog = ItemPurchaseDialog::createWithAdapter(adapter.get());
      break;
    }
    default:
      return;
  }
  // A dialog that could not be made shows nothing; its adapter goes with
  // this call.
  if (!dialog) return;
  // Moving the owner does not move the adapter itself, so the dialog's pointer stays good, also
  // when the vector grows.
  if (adapter) openAdapters_.push_back(std::move(adapter));
  dialog->setTag(tag);
  // Set before the dialog shows, or a close could go unnoticed and its adapter would stay in
  // openAdapters_.
  dialog->setOnCloseListener(this, &ShopLayer::onCloseDialog);
  dialog->show(this);
}

void ShopLayer::onCloseDialog(engine::Node* dialog) {
  // The toy dialog fails this cast: it has no adapter here and changes no item marks, so only the
  // count below is refreshed.
  if (auto* purchase = dynamic_cast<ItemPurchaseDialog*>(dialog)) {
    DialogItemAdapter* adapter = purchase->getAdapter();
    // Finds the owner by address and frees the adapter. The pointer held by the closing dialog
    // must not be used after this.
    openAdapters_.erase(std::remove_if(openAdapters_.begin(), openAdapters_.end(),
                                       [adapter](const std::unique_ptr<DialogItemAdapter>& open) {
                                         return open.get() == adapter;
                                       }),
                        openAdapters_.end());
    updateItemButtons();
  }
  updateJarashiCount();
}

void ShopLayer::onShareButtonClick(engine::Ref*) {
  SoundManager::getInstance()->playSeTap();
  // No close listener is needed: gameLogic notices by itself when the share has started a bonus.
  if (ShareDialog* dialog = ShareDialog::create(ShareDialog::kIncentiveShare)) dialog->show(this);
}
