/*
 * Builds the tab once and then keeps its figures and positions current from GameData. Sections are
 * stacked upwards: the footer fixes itemBase_, the bought items stand on it, and the share button,
 * statistics, visit history and photo row follow, each starting from the top of what lies below.
 * updateLabels writes the statistics and measures their height; updateViews places the sections,
 * rebuilds the history if needed and ends in resizeView, which uses the stored section heights.
 * gameLogic runs the labels while the tab is visible and calls updateViews when the newest visit
 * changes.
 */
#include "game/ui/status_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "game/host/analytics_helper.h"
#include "game/host/platform_utils.h"
#include "game/host/share_channels.h"
#include "game/state/game_data.h"
#include "game/state/text_util.h"
#include "game/ui/button_feedback.h"
#include "game/ui/cat_picture_book_dialog.h"
#include "game/ui/item_catalog.h"
#include "game/ui/item_info_dialog.h"
#include "game/ui/scene_routes.h"
#include "game/ui/share_content.h"
#include "game/ui/share_dialog.h"
#include "game/ui/sprites.h"
#include "game/ui/sound_manager.h"
#include "game/ui/ui_text.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/scroll_view.h"
#include "platform/engine/sprite_batch_node.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/user_default.h"

namespace {

const char kLogicKey[] = "status_game_logic";
const char kClearTutorialStep[] = "clear_tutorial_step";
const char kFacePicture[] = "face.png";  // written by the capture scene
constexpr float kPrologueButtonBase = 94;
constexpr float kHeaderGap = 32, kProductGap = 16;
constexpr float kValueSize = 18, kNameSize = 20, kHistoryTextSize = 14;
constexpr float kTextInset = 40;
constexpr float kRowSpacing = 4;
constexpr int kColumns = 4;
// The row width is 4 * 146 and the half is 146 / 2, so a change of kItemSide or kColumns must
// change them too.
constexpr float kItemSide = 146, kItemHalf = 73, kItemRowWidth = 584;
constexpr float kCatPictureSide = 120;
constexpr float kFacePhotoWidth = 160;
const char kRepelledText[] = "往復ビンタマシーン使用";
const char kNoDamageText[] = "被害なし";

// Each name belongs to the value at the same index in updateLabels, so both lists must keep the
// same order.
const char* const kStatNames[StatusLayer::kStatRows] = {
    "総生産MUB",     "最高MUB所持数",          "最初のMUB生誕日時", "穴タップの生産数",     "穴タップの回数",
    "REZEが来た回数", "REZEにビンタした回数", "往復ビンタマシーン使用回数", "REZEに食われたMUBの数"};

GameData* game() { return GameData::getInstance(); }

float top(const engine::Node* node) {
  const engine::Rect box = node->boundingBox();
  return box.origin.y + box.size.height;
}

float height(const engine::Node* node) { return node->boundingBox().size.height; }

std::string counted(unsigned long long n, const char* unit) {
  std::string digits;
  TextUtil::seperateByComma(digits, n);
  return digits + unit;
}

std::string firstBirthText(int64_t t) {
  if (t == 0) return "-";
  const time_t seconds = static_cast<time_t>(t);
  struct tm local = {};
  localtime_r(&seconds, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string visitDateText(int64_t t) {
  const time_t seconds = static_cast<time_t>(t);
  struct tm local = {};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min);
  return text;
}

// Index 0 is the newest visit. An entry that is null or has a negative level counts as no visit;
// callers make this check before they use getCatHistory(k) without a null test.
bool visitExists(int k) {
  CatHistoryInfo* visit = game()->getCatHistory(k);
  return visit && visit->getLevel() >= 0;
}

// The nearest scroll view above node (the tab sits in its container).
engine::ScrollView* holdingScrollView(engine::Node* node) {
  for (engine::Node* n = node->getParent(); n; n = n->getParent()) {
    if (auto* view = dynamic_cast<engine::ScrollView*>(n)) return view;
  }
  return nullptr;
}

}  // namespace

StatusLayer* StatusLayer::create() {
  auto* layer = new StatusLayer();
  return engine::autoreleased(layer, layer->init());
}

// The tutorial observer captures this, so it must be removed before the object goes, or a later
// notification would call into freed memory.
StatusLayer::~StatusLayer() { engine::NotificationCenter::getInstance()->removeAllObservers(this); }

// The bottom anchor makes y the bar's lower edge; callers set it later. The bar hangs in batch_,
// so batch_ must exist first and the frame must lie in the batch's texture, game.png.
engine::Sprite* StatusLayer::header(const char* frame) {
  engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frame);
  if (!sprite) return nullptr;
  sprite->setAnchorPoint(engine::Vec2(0.5f, 0));
  sprite->setPositionX(getContentSize().width / 2);
  batch_->addChild(sprite);
  return sprite;
}

bool StatusLayer::init() {
  if (!Layer::init()) return false;
  engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
  for (const char* sheet : {"game.plist", "popup.plist", "shop.plist"}) frames->addSpriteFramesWithFile(sheet);
  batch_ = engine::SpriteBatchNode::create("game.png", 29);
  menu_ = ScrollMenu::create();
  if (!batch_ || !menu_) return false;
  addChild(batch_);
  // At the origin, the menu's buttons and the headers in batch_ share one coordinate system, which
  // the stacking with top() depends on.
  menu_->setPosition(0, 0);
  addChild(menu_, 2);
  const float width = getContentSize().width;
  // The order counts: createFooter sets itemBase_, and createPhotoRow comes last because
  // resizeView takes a set dnaHeader_ as the sign that set-up is over.
  if (!createFooter(width) || !createItemButtons() || !createStatistics() || !createPhotoRow()) return false;
  // Labels go first, since updateViews stacks the status header on the statistics height measured
  // here.
  updateLabels();
  updateViews();
  if (!game()->getTutorialInfo()->isDone()) {
    engine::NotificationCenter::getInstance()->addObserver(this, kClearTutorialStep,
                                                           [this] { onClearTutorialStep(); });
  }
  return true;
}

bool StatusLayer::createFooter(float width) {
  engine::MenuItemSprite* prologue = Sprites::createPlainButton("btn_prologe_off.png", "btn_prologe_on.png");
  engine::Sprite* prologueHeader = header("bar_prologe.png");
  engine::Sprite* promo = engine::Sprite::create("promo_vl.png");
  // A second sprite of the same picture, because the pressed state is darkened to half and a node
  // can have just one parent.
  engine::Sprite* promoPressed = engine::Sprite::create("promo_vl.png");
  engine::Sprite* productHeader = header("bar_product.png");
  if (!prologue || !prologueHeader || !promo || !promoPressed || !productHeader) return false;
  prologue->setCallback([this](engine::Ref* item) { onPrologueClick(item); });
  prologue->setPosition(width / 2, kPrologueButtonBase + prologue->getContentSize().height / 2);
  menu_->addChild(prologue);
  prologueHeader->setPositionY(top(prologue) + kHeaderGap);

  promoPressed->setColor(engine::Color3B(128, 128, 128));
  engine::MenuItemSprite* product = engine::MenuItemSprite::create(promo, promoPressed);
  if (!product) return false;
  product->setCallback([this](engine::Ref* item) { onProductClick(item); });
  product->setPosition(width / 2, top(prologueHeader) + kProductGap + product->getContentSize().height / 2);
  menu_->addChild(product);
  productHeader->setPositionY(top(product) + kHeaderGap);
  // Fixed from here on: the item grid and the total height are both measured from this edge.
  itemBase_ = top(productHeader);
  return true;
}

bool StatusLayer::createItemButtons() {
  itemButtons_ = item_catalog::createGridButtons();
  // Buttons for items not yet bought are kept too, but hidden, so after a purchase layoutItems
  // just has to show and place them.
  for (engine::MenuItemSprite* button : itemButtons_) {
    if (!button) return false;
    item_catalog::ItemState state;
    item_catalog::stateForTag(button->getTag(), &state);
    button->setVisible(state.purchased);
    button->setCallback([this](engine::Ref* item) { onItemButtonClick(item); });
    menu_->addChild(button);
  }
  gotItemsHeader_ = header("bar_got_items.png");
  shareButton_ = Sprites::createPlainButton("share.png", "share_pressed.png");
  if (!gotItemsHeader_ || !shareButton_) return false;
  shareButton_->setCallback([this](engine::Ref* item) { onShareButtonClick(item); });
  menu_->addChild(shareButton_);
  // The 20 is the gap of 10 below and 10 above the button in updateViews.
  shareRowHeight_ = shareButton_->getContentSize().height + 20;
  return true;
}

bool StatusLayer::createStatistics() {
  statistics_ = engine::Node::create();
  if (!statistics_) return false;
  addChild(statistics_);
  for (int row = 0; row < kStatRows; ++row) {
    valueLabels_[row] = ui_text::label("", kValueSize);
    nameLabels_[row] = ui_text::label(kStatNames[row], kNameSize);
    if (!valueLabels_[row] || !nameLabels_[row]) return false;
    valueLabels_[row]->setAnchorPoint(engine::Vec2(1, 0.5f));
    nameLabels_[row]->setAnchorPoint(engine::Vec2(0, 0.5f));
    statistics_->addChild(valueLabels_[row]);
    statistics_->addChild(nameLabels_[row]);
  }
  return true;
}

bool StatusLayer::createPhotoRow() {
  statusHeader_ = header("bar_status.png");
  historyHeader_ = header("bar_cat_history.png");
  photoFrame_ = engine::Sprite::createWithSpriteFrameName("img_frame.png");
  retakeButton_ = Sprites::createDnaButton();
  dnaHeader_ = header("bar_dna.png");
  if (!statusHeader_ || !historyHeader_ || !photoFrame_ || !retakeButton_ || !dnaHeader_) return false;
  addChild(photoFrame_);
  addFacePhoto();
  retakeButton_->setCallback([this](engine::Ref* item) { onPhotoRetakeClick(item); });
  menu_->addChild(retakeButton_);
  return true;
}

// The face picture exists once a face is registered; until then the frame
// stays empty, which is no fault.
void StatusLayer::addFacePhoto() {
  if (!engine::FileUtils::getInstance()->isFileExist(kFacePicture)) return;
  engine::Texture2D* face = engine::TextureCache::getInstance()->addImage(kFacePicture);
  if (!face) return;
  const float w = static_cast<float>(face->getPixelsWide());
  const float h = static_cast<float>(face->getPixelsHigh());
  // The largest centred square is cut out: a 640 x 480 picture gives a side of 480 starting at x =
  // 80, y = 0, which is then scaled by 160 / 480 to a third.
  const float side = std::min(w, h);
  if (side <= 0) return;
  facePhoto_ = engine::Sprite::createWithTexture(face, engine::Rect((w - side) / 2, (h - side) / 2, side, side));
  if (!facePhoto_) return;
  facePhoto_->setScale(kFacePhotoWidth / side);
  const engine::Size frame = photoFrame_->getContentSize();
  facePhoto_->setPosition(frame.width / 2, frame.height / 2);
  photoFrame_->addChild(facePhoto_);
}

// The base call comes first because resizeView asks isVisible() before it touches the scroll view.
// The updates catch up on the labels that gameLogic skipped while the tab was hidden.
void StatusLayer::setVisible(bool visible) {
  Layer::setVisible(visible);
  if (!visible) return;
  updateLabels();
  updateViews();
}

void StatusLayer::onEnter() {
  Layer::onEnter();
  schedule([this](float dt) { gameLogic(dt); }, kLogicKey);
}

void StatusLayer::onExit() {
  unschedule(kLogicKey);
  Layer::onExit();
}

// Picks the unit by log10: below 5 the number is written in full, so 99999 keeps its digits and
// 100000 becomes 10万. Division drops the remainder: 150,000,000 gives 1億. Zero is handled apart
// because its logarithm isn't finite, and gives -0匹.
std::string StatusLayer::eatenText(unsigned long long eaten) {
  const double digits = eaten > 0 ? std::log10(static_cast<double>(eaten)) : 0.0;
  std::string number;
  if (digits < 5) {
    TextUtil::seperateByComma(number, eaten);
    return "-" + number + "匹";
  }
  if (digits < 8) {
    TextUtil::seperateByComma(number, eaten / 10000ULL);
    return "-" + number + "万匹";
  }
  if (digits < 12) {
    TextUtil::seperateByComma(number, eaten / 100000000ULL);
    return "-" + number + "億匹";
  }
  if (digits < 16) {
    TextUtil::seperateByComma(number, eaten / 1000000000000ULL);
    return "-" + number + "兆匹";
  }
  return "-1京匹以上";
}

void StatusLayer::updateLabels() {
  const std::string values[kStatRows] = {
      counted(game()->getNumberOfMouseBorn(), "匹"),
      counted(game()->getNumberOfRecord(), "匹"),
      firstBirthText(game()->getDayMouseBornFirst()),
      counted(game()->getMouseCountByTap(), "匹"),
      counted(game()->getTapCount(), "回"),
      counted(game()->getCatInfo()->getVisitedCount(), "回"),
      counted(game()->getCatInfo()->getPlayCount(), "回"),
      counted(game()->getNekojarashiInfo()->getConsumedCount(), "回"),
      counted(game()->getNumberOfMouseEatenByCat(), "匹"),
  };
  const float width = getContentSize().width;
  float stacked = 0;
  // Rows are stacked from the last upwards, so row 0 ends on top. With names 20 high the centres
  // are 14, 38, 62 and so on, and nine rows reach 216.
  for (int row = kStatRows - 1; row >= 0; --row) {
    valueLabels_[row]->setString(values[row]);
    const float rowHeight = height(nameLabels_[row]);
    const float centre = stacked + kRowSpacing + rowHeight / 2;
    nameLabels_[row]->setPosition(kTextInset, centre);
    valueLabels_[row]->setPosition(width - kTextInset, centre);
    stacked = centre + rowHeight / 2;
  }
  // A new text alone needs no resize. The first call differs from the initial 0 and so sets the
  // size.
  if (stacked != statisticsHeight_) {
    statistics_->setContentSize(engine::Size(width, stacked));
    statisticsHeight_ = stacked;
    resizeView();
  }
  const unsigned long long eaten = game()->getNumberOfMouseEatenByCat();
  // The rebuild check compares just the visit's time and isNow(), so losses during a visit are
  // written into the newest slot's label here. That label is null if the slot could not be built.
  if (eaten != lastEaten_) {
    lastEaten_ = eaten;
    if (visitExists(0) && slots_[0].result) slots_[0].result->setString(resultText(0));
  }
}

// The visit must exist. usedNekojarashi() wins over any loss, and a visit still under way with
// nothing eaten shows -0匹 rather than the no-damage text.
std::string StatusLayer::resultText(int k) const {
  CatHistoryInfo* visit = game()->getCatHistory(k);
  if (visit->usedNekojarashi()) return kRepelledText;
  if (visit->getEaten() > 0 || visit->isNow()) return eatenText(visit->getEaten());
  return kNoDamageText;
}

void StatusLayer::layoutItems(float width, float* gridTop) {
  const int bought = game()->getPurchasedItemCount();
  // Rounded up: 5 items give (5 + 3) / 4 = 2 rows. The height fits as long as this count equals
  // the number of buttons whose state is purchased.
  const int rows = (bought + kColumns - 1) / kColumns;
  // For a width of 640 the gap is (620 - 584) / 3 = 12, and two rows make 12 + 292 + 20 = 324.
  const float gap = (width - 20 - kItemRowWidth) / (kColumns - 1);
  const float gridHeight = gap * (rows - 1) + kItemSide * rows + 20;
  int k = 0;
  for (engine::MenuItemSprite* button : itemButtons_) {
    item_catalog::ItemState state;
    item_catalog::stateForTag(button->getTag(), &state);
    button->setVisible(state.purchased);
    if (!state.purchased) continue;
    const float x = (width - 20) / kColumns * (k % kColumns + 0.5f) + 10;
    // The first row is the highest: with a grid of 324 it is centred 241 above itemBase_, and the
    // second row 158 lower, at 83. k counts shown buttons alone, so the grid has no holes.
    const float y = itemBase_ + gridHeight - 10 - kItemHalf - (gap + kItemSide) * (k / kColumns);
    button->setPosition(std::floor(x), std::floor(y));
    ++k;
  }
  itemsHeight_ = height(gotItemsHeader_) + gridHeight;
  *gridTop = itemBase_ + gridHeight;
}

// The cat picture is a child of the frame and goes with it. The pointers are reset because
// layoutHistory and updateLabels test them.
void StatusLayer::clearSlot(int k) {
  HistorySlot& slot = slots_[k];
  if (slot.button) menu_->removeChild(slot.button);
  if (slot.date) slot.date->removeFromParent();
  if (slot.result) slot.result->removeFromParent();
  if (slot.frame) slot.frame->removeFromParent();
  slot = HistorySlot();
}

void StatusLayer::buildSlot(int k) {
  CatHistoryInfo* visit = game()->getCatHistory(k);
  HistorySlot& slot = slots_[k];
  slot.date = ui_text::label(visitDateText(visit->getVisitTime()), kHistoryTextSize);
  slot.result = ui_text::label(resultText(k), kHistoryTextSize);
  slot.frame = engine::Sprite::createWithSpriteFrameName("btn_item_blank.png");
  slot.button = Sprites::createCatHistoryButton();
  // Nothing is attached to the tab yet, so dropping the pointers leaves no half-built slot on the
  // screen.
  if (!slot.date || !slot.result || !slot.frame || !slot.button) {
    slot = HistorySlot();
    return;
  }
  const bool repelled = visit->usedNekojarashi();
  char catFrame[32];
  // Picture numbers start at 1, so level 0 uses REZE_1.
  std::snprintf(catFrame, sizeof catFrame, repelled || visit->isTapExterminate() ? "REZE_%d_hit_1.png" : "REZE_%d_normal.png",
                visit->getLevel() + 1);
  // A missing cat picture leaves the frame empty but keeps the slot. Scaling by the longer side
  // fits the picture into 120: 240 x 160 becomes 120 x 80.
  if (engine::Sprite* cat = engine::Sprite::createWithSpriteFrameName(catFrame)) {
    const engine::Size size = cat->getContentSize();
    const float longer = std::max(size.width, size.height);
    if (longer > 0) cat->setScale(kCatPictureSide / longer);
    const engine::Size frame = slot.frame->getContentSize();
    cat->setPosition(frame.width / 2, frame.height / 2);
    slot.frame->addChild(cat);
  }
  // The child is there, because createCatHistoryButton returns null when the badge can't be made.
  slot.button->getChildByTag(Sprites::kHistoryBadgeTag)->setVisible(repelled);
  slot.button->setTag(kHistoryTagBase + k);
  slot.button->setCallback([this](engine::Ref* item) { onHistoryClick(item); });
  slot.date->setAnchorPoint(engine::Vec2(0.5f, 0));
  slot.result->setAnchorPoint(engine::Vec2(0.5f, 0));
  addChild(slot.date);
  addChild(slot.result);
  addChild(slot.frame);
  menu_->addChild(slot.button);
}

void StatusLayer::rebuildHistoryIfChanged() {
  const bool exists = visitExists(0);
  const int64_t newestTime = exists ? game()->getCatHistory(0)->getVisitTime() : 0;
  const bool newestCurrent = exists && game()->getCatHistory(0)->isNow();
  if (newestTime == newestVisitTime_ && newestCurrent == newestVisitCurrent_) return;
  // Stored before building, so a slot that fails to build isn't tried again on each frame. The
  // loop redoes all the slots because a new visit moves the older ones along.
  newestVisitTime_ = newestTime;
  newestVisitCurrent_ = newestCurrent;
  for (int k = 0; k < kHistorySlots; ++k) {
    clearSlot(k);
    if (visitExists(k)) buildSlot(k);
  }
}

void StatusLayer::layoutHistory(float base) {
  const float visibleWidth = engine::Director::getInstance()->getVisibleSize().width;
  for (int k = 0; k < kHistorySlots && slots_[k].button; ++k) {
    HistorySlot& slot = slots_[k];
    const float w = slot.button->getContentSize().width;
    // Four buttons leave five equal gaps: 640 wide with w = 120 gives gaps of 32 and centres at
    // 92, 244, 396 and 548. The 4 and 5 must follow kHistorySlots.
    const float x = ((visibleWidth - 4 * w) / 5 + w) * (k + 1) - w / 2;
    slot.result->setPosition(x, base);
    slot.date->setPosition(x, top(slot.result));
    slot.button->setPosition(x, top(slot.date) + 10 + slot.button->getContentSize().height / 2);
    slot.frame->setPosition(slot.button->getPosition());
  }
}

void StatusLayer::updateViews() {
  const float width = getContentSize().width;
  float gridTop = 0;
  layoutItems(width, &gridTop);
  gotItemsHeader_->setPositionY(gridTop);
  shareButton_->setPosition(width / 2, top(gotItemsHeader_) + 10 + shareButton_->getContentSize().height / 2);
  statistics_->setPosition(0, top(shareButton_) + 10);
  statusHeader_->setPositionY(top(statistics_) + 10);

  // New slots must exist before layoutHistory, which gives them their positions.
  rebuildHistoryIfChanged();
  const float historyBase = top(statusHeader_) + 10;
  layoutHistory(historyBase);
  historyHeader_->setPositionY(historyBase + 210);
  const float visibleWidth = engine::Director::getInstance()->getVisibleSize().width;
  const float photoY = top(historyHeader_) + 110;
  photoFrame_->setPosition(60 + photoFrame_->getContentSize().width / 2, photoY);
  retakeButton_->setPosition(220 + (visibleWidth - 220) / 2, photoY);
  dnaHeader_->setPositionY(top(historyHeader_) + 230);
  resizeView();
}

// Mirrors the offsets of updateViews, so a gap changed there must change here: 210 for the
// history, 230 for the photo row, 20 around the status header. The last 10 is left free at the
// top. resizeView adds the part below itemBase_.
float StatusLayer::computeHeight() const {
  return height(historyHeader_) + 210 + height(dnaHeader_) + 230 + height(statusHeader_) + 20 + statisticsHeight_ +
         shareRowHeight_ + itemsHeight_ + 10;
}

void StatusLayer::resizeView() {
  if (!dnaHeader_) return;  // still being set up
  setContentSize(engine::Size(getContentSize().width, computeHeight() + itemBase_));
  engine::ScrollView* view = holdingScrollView(this);
  if (view && isVisible()) view->setContentSize(getContentSize());
}

void StatusLayer::gameLogic(float) {
  // Hidden, the labels wait: showing the tab lays them out afresh.
  if (isVisible()) updateLabels();
  if (!visitExists(0)) return;
  CatHistoryInfo* newest = game()->getCatHistory(0);
  // Compared while the tab is hidden as well, so new visits are taken in before it is shown again.
  if (newest->getVisitTime() != newestVisitTime_ || newest->isNow() != newestVisitCurrent_) updateViews();
}

void StatusLayer::onItemButtonClick(engine::Ref* item) {
  auto* button = static_cast<engine::MenuItem*>(item);
  SoundManager::getInstance()->playSeTap();
  button_feedback::bounce(button);
  item_catalog::ItemDetails details;
  if (!item_catalog::detailsForTag(button->getTag(), &details)) return;
  ItemInfoDialog* dialog = ItemInfoDialog::createWithInfo(details.iconFrame.c_str(), details.name.c_str(),
                                                          details.desc.c_str(), details.price);
  if (!dialog) return;
  dialog->setTag(button->getTag());
  dialog->show(this);
}

void StatusLayer::onHistoryClick(engine::Ref* item) {
  SoundManager::getInstance()->playSeTap();
  // Undoes the tag set in buildSlot: 402 is slot 2. The visit is looked up at the tap, so the
  // dialog gets the level stored at that moment.
  const int k = static_cast<engine::MenuItem*>(item)->getTag() - kHistoryTagBase;
  if (k < 0 || k >= kHistorySlots || !visitExists(k)) return;
  if (CatPictureBookDialog* dialog = CatPictureBookDialog::createWithCatLevel(game()->getCatHistory(k)->getLevel())) {
    dialog->show(this);
  }
}

void StatusLayer::onShareButtonClick(engine::Ref*) {
  const ShareContent content = buildShareContent();
  AndroidIntent channel;
  channel.share(content.text.c_str(), content.link.c_str(), content.picture.c_str());
  AnalyticsHelper::sendTracker("share", "intent", firstBirthLabel().c_str(), 0);
}

void StatusLayer::onPhotoRetakeClick(engine::Ref*) {
  // A permitted retake changes the scene without a sound or dialog. Otherwise the share dialog
  // opens, and closing it leads through onPhotoCloseDialog to updateViews.
  if (game()->getPhotoRetakeInfo()->canRetake()) {
    SceneRoutes::goToRetake();
    return;
  }
  SoundManager::getInstance()->playSeTap();
  if (ShareDialog* dialog = ShareDialog::create(ShareDialog::kPhotoShare)) {
    dialog->setOnCloseListener(this, &StatusLayer::onPhotoCloseDialog);
    dialog->show(this);
  }
}

void StatusLayer::onPhotoCloseDialog(engine::Node*) { updateViews(); }

void StatusLayer::onPrologueClick(engine::Ref* item) {
  // Disabled first, so a second tap can't start the scene change again.
  static_cast<engine::MenuItem*>(item)->setEnabled(false);
  SceneRoutes::goToPrologue();
}

void StatusLayer::onProductClick(engine::Ref*) {
  // Read at each tap, so a changed setting takes effect without rebuilding the tab.
  const std::string url = engine::UserDefault::getInstance()->getStringForKey(kProductUrlKey, kDefaultProductUrl);
  PlatformUtils::launchBrowser(url.c_str());
}

void StatusLayer::onClearTutorialStep() {
  // A stored time of 0 doesn't match a visit with a nonzero time, so rebuildHistoryIfChanged
  // redoes the slots even when the newest visit is still the same.
  newestVisitTime_ = 0;
  updateViews();
}
