/*
 * Builds the main scene and keeps it running: init lays out the fixed pieces, then one scheduled
 * tick advances the game data and copies it to the labels, badges, music and bonus pulse. Tab
 * choices go through changeTab, which stores the tab, shows its layer, points the scroll view at
 * it and re-applies the tutorial locks. Notifications set the shop badge flag and open tabs, and
 * the next tick draws the flag. Set-up order matters: the banner band height comes first, then
 * header and footer, then the tab layers measured against them, and changeTab after these.
 */
#include "game/scenes/hello_world.h"

#include <cmath>
#include <string>

#include "game/host/ad_util.h"
#include "game/host/platform_utils.h"
#include "game/scenes/main_tabs.h"
#include "game/state/game_data.h"
#include "game/state/text_util.h"
#include "game/ui/menu_accessor.h"
#include "game/ui/scroll_menu.h"
#include "game/ui/scroll_menu_view.h"
#include "game/ui/sound_manager.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/scene.h"
#include "platform/engine/scroll_view.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"

namespace {

const char kFont[] = "fonts/FOT-SlumpStd-DB.ttf";
const char kItemUnlocked[] = "item_unlocked";
const char kClearTutorialStep[] = "clear_tutorial_step";
const char kLogicKey[] = "HelloWorld::gameLogic";
// The pictures of "game.plist" and "popup.plist".
const char kGamePicture[] = "game.png";
const char kPopupPicture[] = "popup.png";
// Indexed by tab number, like the toggles and the tab layers, so the order here must match the tab
// constants.
const char* const kTabFrames[HelloWorld::kTabs] = {"tab_home.png", "tab_shop.png", "tab_status.png"};

constexpr float kCountFontSize = 30.f;
constexpr float kRateFontSize = 24.f;
constexpr float kFadeInSeconds = 0.4f;
constexpr float kFadeInRate = 1.5f;
constexpr float kBadgeStartScale = 2.f;
constexpr float kPulseScale = 1.25f;
constexpr float kPulseHalfSeconds = 0.25f;
// One pulse is two halves of 0.25 s, so 10000 repeats last 5000 s. If a bonus outlasts that, the
// finished action is no longer found by its tag and the next tick starts a new one.
constexpr unsigned kPulseRepeats = 10000;
constexpr float kPressedScale = 0.95f;
constexpr float kBounceBackSeconds = 0.3f;
// Online progress is saved if changed this often, so a crash loses at most
// this much play.
constexpr float kAutosaveSeconds = 30.f;
// Tutorial steps: the rate shows above the first, the status tab opens at
// the second, the shop at the last.
constexpr int kRateShownAfterStep = 4;
constexpr int kStatusOpensAtStep = 12;
constexpr int kShopOpensAtStep = 14;
// Where the tutorial scrolls the playfield: the part of the home layer
// with the facility rows (547 high, 16 and 196 from its edges).
constexpr float kTutorialRowsHeight = 547.f - 16.f - 196.f;

const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kRed(255, 0, 0);
const engine::Color3B kPressedTint(128, 128, 128);
const engine::Color3B kUnselectedTint(176, 176, 176);
const engine::Color3B kLockedTint(48, 48, 48);

GameData* game() { return GameData::getInstance(); }
TutorialInfo* tutorial() { return game()->getTutorialInfo(); }

// A sprite of a sheet frame; an empty sprite when the frame is missing, so
// the layout goes on.
engine::Sprite* frameSprite(const char* name, const engine::Color3B& tint = kWhite) {
  engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name);
  if (!sprite) sprite = engine::Sprite::create();
  sprite->setColor(tint);
  return sprite;
}

engine::Label* headerLabel(float size) {
  engine::Label* label = engine::Label::create("", kFont, size);
  label->enableShadow(engine::Size(2, -2), 0.5f, 0.5f);
  return label;
}

}  // namespace

engine::Scene* HelloWorld::scene() {
  engine::Scene* scene = engine::Scene::create();
  // When no layer could be made the caller still gets a scene, just an empty one.
  if (HelloWorld* layer = create()) scene->addChild(layer);
  return scene;
}

HelloWorld* HelloWorld::create() {
  auto* layer = new HelloWorld();
  return engine::autoreleased(layer, layer->init());
}

bool HelloWorld::init() {
  if (!Layer::init()) return false;
  engine::Director* director = engine::Director::getInstance();
  const engine::Size visible = director->getVisibleSize();
  // The scene's and its tabs' pictures decoded side by side at once; held
  // here until set-up ends, so none is dropped before its layer takes it.
  std::vector<std::string> pictures = {kGamePicture, kPopupPicture};
  for (std::string& picture : main_tabs::tabPictures()) pictures.push_back(std::move(picture));
  const std::vector<engine::RefPtr<engine::Texture2D>> loadedAhead =
      engine::TextureCache::getInstance()->addImages(pictures);
  engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
  frames->addSpriteFramesWithFile("game.plist");
  frames->addSpriteFramesWithFile("popup.plist");

  const float frameHeight = director->getFrameSize().height;
  // Scales the banner's height from frame pixels to the layer's own units: a banner of 100 on a
  // frame 1000 high takes a tenth of the visible height. A frame height of 0 gives no band instead
  // of a division by zero.
  band_ = frameHeight > 0 ? AdUtil::getBannerHeight() / frameHeight * visible.height : 0.f;
  engine::LayerColor* bannerBand = engine::LayerColor::create(engine::Color4B(128, 128, 128, 255), visible.width, band_);
  bannerBand->setPosition(engine::Vec2(0, 0));
  // Differs from a rate of 0 too, so the first refreshHeader writes the rate text even before
  // anything is produced.
  shownRate_ = -1.0;

  addHeader(visible);
  addTabBar(visible);

  game()->mainSceneBuilt();
  // Set together with mainSceneBuilt, so a layer whose base init failed is destroyed without
  // releasing a count it never took.
  countedLive_ = true;
  addTabLayers(visible);
  changeTab(game()->getTab());
  // changeTab has just turned ads on. They are put away again until the scene transition ends,
  // when onEnterTransitionDidFinish calls changeTab once more and brings them back.
  AdUtil::setIconAdVisibility(false);
  AdUtil::setBannerAdVisibility(false);
  AdUtil::setWallAdsButtonVisibility(false);

  // Siblings of equal depth draw in the order they are added, so the band, header and footer cover
  // rows scrolled past the view, and the badges lie on top of the tab buttons.
  addChild(background_);
  addChild(scrollView_);
  addChild(bannerBand);
  addChild(header_);
  addChild(footer_);
  addChild(tabMenu_);
  addChild(homeBadge_);
  addChild(shopBadge_);

  shopBadgeFlag_ = false;
  // With no music recorded as playing, the first tick picks the track that suits the room.
  musicState_ = kMusicNone;
  SoundManager::getInstance()->init();
  observeNotifications();
  rateLabel_->setVisible(tutorial()->getStep() > kRateShownAfterStep);
  // The mouse count is tested as well as the step, so a player who is still on step 1 but already
  // has mice gets no second start bonus.
  if (tutorial()->getStep() <= 1 && game()->getNumberOfMouse() == 0) tutorial()->giveInitBonus();
  schedule([this](float dt) { gameLogic(dt); }, kLogicKey);
  return true;
}

void HelloWorld::addHeader(const engine::Size& visible) {
  header_ = frameSprite("header.png");
  header_->setAnchorPoint(engine::Vec2(0, 0));
  const engine::Size headerSize = header_->getContentSize();
  // The height is cut to a whole number here and again in addTabLayers; both must round alike for
  // the scroll view's top to meet the header's bottom edge.
  header_->setPosition(engine::Vec2(0, visible.height - std::trunc(headerSize.height)));

  countLabel_ = headerLabel(kCountFontSize);
  rateLabel_ = headerLabel(kRateFontSize);
  const float countHeight = countLabel_->getContentSize().height;
  const float rateHeight = rateLabel_->getContentSize().height;
  // Three equal gaps: above the count, between the labels and below the rate. With a header 100
  // high and labels of 36 and 28 the gap is 12, and the centres land at 68 and 24 after both are
  // lowered by 2.
  const float gap = (headerSize.height - countHeight - rateHeight) / 3;
  countLabel_->setPosition(
      engine::Vec2(headerSize.width * 0.5f, headerSize.height - countHeight * 0.5f - gap - 2));
  rateLabel_->setPosition(engine::Vec2(headerSize.width * 0.5f, gap + rateHeight * 0.5f - 2));
  header_->addChild(countLabel_);
  header_->addChild(rateLabel_);
  header_->addChild(addVoiceSwitch());
}

// Needs header_ in place, since the menu is centred on its height. The items are ordered so that
// the current setting comes first. A tap just flips the stored setting without reading the toggle,
// so picture and setting agree as long as nothing else changes the setting while this scene lives.
engine::Node* HelloWorld::addVoiceSwitch() {
  engine::MenuItem* on = engine::MenuItemSprite::create(frameSprite("btn_voiceon_off.png"),
                                                        frameSprite("btn_voiceon_on.png"));
  engine::MenuItem* off = engine::MenuItemSprite::create(frameSprite("btn_voiceoff_off.png"),
                                                         frameSprite("btn_voiceoff_on.png"));
  const bool voice = game()->isVoiceEnable();
  engine::MenuItemToggle* toggle = engine::MenuItemToggle::create(
      {voice ? on : off, voice ? off : on}, [this](engine::Ref* sender) { onTapVoiceChange(sender); });
  engine::Menu* menu = engine::Menu::createWithItems({toggle});
  menu->setPosition(engine::Vec2(toggle->getContentSize().width * 0.5f, header_->getContentSize().height * 0.5f));
  menu->setTouchPriority(kMenuTouchPriority);
  return menu;
}

void HelloWorld::addTabBar(const engine::Size& visible) {
  engine::Menu* menu = engine::Menu::create();
  menu->setAnchorPoint(engine::Vec2(0, 0));
  menu->setPosition(engine::Vec2(0, band_));
  tabMenu_ = menu;

  footer_ = frameSprite("footer.png");
  const engine::Size footerSize = footer_->getContentSize();
  footer_->setPosition(engine::Vec2(footerSize.width * 0.5f, band_ + footerSize.height * 0.5f));

  float widths = 0;
  for (int i = 0; i < kTabs; ++i) {
    engine::MenuItem* normal = engine::MenuItemSprite::create(frameSprite(kTabFrames[i]),
                                                              frameSprite(kTabFrames[i], kPressedTint));
    engine::MenuItem* unselected = engine::MenuItemSprite::create(frameSprite(kTabFrames[i], kUnselectedTint),
                                                                  frameSprite(kTabFrames[i], kPressedTint));
    engine::MenuItem* locked = engine::MenuItemSprite::create(frameSprite(kTabFrames[i], kLockedTint),
                                                              frameSprite(kTabFrames[i], kLockedTint));
    // The order of the pictures must follow ToggleIndex: 0 unselected, 1 selected, 2 locked.
    // setSelectedIndex calls elsewhere rely on it.
    tabToggles_[i] = engine::MenuItemToggle::create({unselected, normal, locked},
                                                    [this](engine::Ref* sender) { onTabChanged(sender); });
    // The tag is the tab number that onTabChanged hands to changeTab.
    tabToggles_[i]->setTag(i);
    menu->addChild(tabToggles_[i]);
    widths += tabToggles_[i]->getContentSize().width;
  }
  menu->setTouchPriority(kMenuTouchPriority);
  menu->setContentSize(engine::Size(visible.width, footerSize.height));

  // Three buttons leave four gaps. At a visible width of 480 with buttons of 120 the gap is 30 and
  // the centres are 90, 240 and 390.
  const float gap = (visible.width - widths) / 4;
  float x = gap;
  for (engine::MenuItemToggle* toggle : tabToggles_) {
    const float width = toggle->getContentSize().width;
    toggle->setPosition(engine::Vec2(x + width * 0.5f, footerSize.height * 0.5f));
    x += width + gap;
  }

  engine::Sprite* badges[2] = {nullptr, nullptr};
  // Only the first two tabs, home and shop, get a badge. Its top right corner is pinned to that of
  // the button.
  for (int i = 0; i < 2; ++i) {
    badges[i] = frameSprite("badge_alert.png");
    badges[i]->setVisible(false);
    badges[i]->setAnchorPoint(engine::Vec2(1, 1));
    const engine::MenuItemToggle* toggle = tabToggles_[i];
    const engine::Size size = toggle->getContentSize();
    // The toggles are placed inside the menu, which itself sits at band_, while the badges are
    // children of the layer. Hence the band is added to the height here.
    badges[i]->setPosition(engine::Vec2(toggle->getPositionX() + size.width * 0.5f,
                                        toggle->getPositionY() + size.height * 0.5f + band_));
  }
  homeBadge_ = badges[0];
  shopBadge_ = badges[1];
}

void HelloWorld::addTabLayers(const engine::Size& visible) {
  for (int i = 0; i < kTabs; ++i) {
    tabLayers_[i] = main_tabs::createTab(i);
    // An empty layer takes the place of a tab that could not be made, so the other methods can use
    // tabLayers_ without null checks.
    if (!tabLayers_[i]) tabLayers_[i] = engine::Layer::create();
  }
  background_ = frameSprite("bg.png");
  background_->setPosition(engine::Vec2(visible.width * 0.5f, footer_->getContentSize().height +
                                                                  background_->getContentSize().height * 0.5f));
  const float headerHeight = std::trunc(header_->getContentSize().height);
  scrollView_ = ScrollMenuView::create();
  // Fills the space between tab bar and header. With a visible height of 800, a band of 50 and a
  // header of 100 the view is 592 high and runs from 108 to 700, where the header begins.
  scrollView_->setViewSize(engine::Size(visible.width, visible.height - band_ - headerHeight - kTabBarHeight));
  scrollView_->setDirection(engine::ScrollView::Direction::Vertical);
  scrollView_->setBounceable(false);
  scrollView_->setPosition(engine::Vec2(0, band_ + kTabBarHeight));
  for (int i = 0; i < kTabs; ++i) {
    tabLayers_[i]->setTag(i);
    scrollView_->addChild(tabLayers_[i]);
  }
}

void HelloWorld::observeNotifications() {
  engine::NotificationCenter* center = engine::NotificationCenter::getInstance();
  center->addObserver(this, kItemUnlocked, [this] { onItemUnlocked(nullptr); });
  // A scene built after the tutorial has ended has no use for step messages, so it does not listen
  // for them.
  if (!tutorial()->isDone()) {
    center->addObserver(this, kClearTutorialStep, [this] { onClearTutorialStep(nullptr); });
  }
}

HelloWorld::~HelloWorld() {
  // The observers capture this as a plain pointer, so they must be gone before the layer is.
  engine::NotificationCenter::getInstance()->removeAllObservers(this);
  game()->getCatInfo()->makeSchedule();
  if (countedLive_) game()->mainSceneReleased();
}

void HelloWorld::onEnter() {
  Layer::onEnter();
  setKeypadEnabled(true);
}

void HelloWorld::onEnterTransitionDidFinish() {
  Layer::onEnterTransitionDidFinish();
  // Usually the same tab as in init, so currentTab_ already matches and the work reserved for a
  // real change of tab is not repeated.
  changeTab(game()->getTab());
}

void HelloWorld::keyBackClicked() {
  if (main_tabs::isDialogShown()) return;  // the dialog closes itself
  PlatformUtils::showEndDialog();
}

void HelloWorld::gameLogic(float dt) {
  // State moves on first, so the save and everything drawn below reflect this frame.
  game()->elapse(dt);
  sinceSave_ += dt;
  if (sinceSave_ >= kAutosaveSeconds) {
    // Reset to zero instead of reduced by the interval: a single frame of 70 s leads to one save,
    // not two.
    sinceSave_ = 0.f;
    game()->save();
  }
  refreshHeader();
  // Worked out once per tick so that the badge and the music agree. A cat staged by the tutorial
  // counts like a real one.
  const bool catPresent = game()->getCatInfo()->catInRoom() || tutorial()->catInRoom();
  refreshBadges(catPresent);
  refreshMusic(catPresent);
  if (game()->getIncentiveShare()->inBonusTime() || game()->getMpsBoost()->inBonusTime()) {
    // Safe to repeat every frame, because a pulse already running makes the call return at once.
    startBonusAnimation();
  } else {
    stopBonusAnimation();
  }
}

void HelloWorld::refreshHeader() {
  shownCount_ = game()->getNumberOfMouse();
  std::string count;
  TextUtil::seperateByComma(count, shownCount_);
  countLabel_->setString(count + " 匹");
  // Covers the moment the tutorial moves from step 4 to 5 while the scene is up; init handles a
  // scene built later than that.
  if (!tutorial()->isDone() && tutorial()->getStep() > kRateShownAfterStep && !rateLabel_->isVisible()) {
    rateLabel_->setVisible(true);
  }
  currentRate_ = game()->getTotalMps();
  // An exact comparison is enough, since shownRate_ is a plain copy of the last value shown. It
  // spares rebuilding the text on frames where the rate stands still.
  if (currentRate_ != shownRate_) {
    std::string rate;
    TextUtil::seperateByCommaF(rate, currentRate_, 1);
    rateLabel_->setString(rate + " /秒");
    shownRate_ = currentRate_;
  }
}

void HelloWorld::refreshBadges(bool catPresent) {
  // The badge's visibility still tells last frame's state here, so the animation starts just on
  // the change from hidden to shown. Setting the visibility first would lose that.
  if (!homeBadge_->isVisible() && catPresent) runFadeInAnimation(homeBadge_);
  homeBadge_->setVisible(catPresent);
  if (!shopBadge_->isVisible() && shopBadgeFlag_) runFadeInAnimation(shopBadge_);
  shopBadge_->setVisible(shopBadgeFlag_);
}

void HelloWorld::refreshMusic(bool catPresent) {
  SoundManager* sound = SoundManager::getInstance();
  // Music stopped elsewhere clears the record, so the branches below start the fitting track again
  // instead of taking it as still playing.
  if (sound->isBgmStopped()) musicState_ = kMusicNone;
  // Tracks are started on a change of state, not per frame. When a cat arrives the state goes to
  // kMusicCat and further ticks do nothing until it leaves, which brings the mouse track back.
  if (musicState_ == kMusicCat) {
    if (!catPresent) {
      musicState_ = kMusicMouse;
      sound->playBgmMouse();
    }
  } else if (catPresent) {
    musicState_ = kMusicCat;
    sound->playBgmCat();
  } else if (musicState_ == kMusicNone) {
    musicState_ = kMusicMouse;
    sound->playBgmMouse();
  }
}

void HelloWorld::runFadeInAnimation(engine::Sprite* sprite) {
  sprite->setScale(kBadgeStartScale);
  sprite->setOpacity(0);
  // Both actions run together for 0.4 s: the badge fades in while it drops from double size to
  // normal with a bounce.
  sprite->runAction(engine::Spawn::create(
      {engine::EaseIn::create(engine::FadeIn::create(kFadeInSeconds), kFadeInRate),
       engine::EaseBounceOut::create(engine::ScaleTo::create(kFadeInSeconds, 1.f))}));
}

void HelloWorld::startBonusAnimation() {
  // The tag marks a running pulse; without this test a new one would be stacked on the label each
  // frame.
  if (rateLabel_->getActionByTag(kBonusActionTag)) return;
  engine::Action* pulse = engine::Repeat::create(
      engine::Sequence::create({engine::ScaleTo::create(kPulseHalfSeconds, kPulseScale),
                                engine::ScaleTo::create(kPulseHalfSeconds, 1.f)}),
      kPulseRepeats);
  pulse->setTag(kBonusActionTag);
  rateLabel_->runAction(pulse);
  rateLabel_->setColor(kRed);
}

void HelloWorld::stopBonusAnimation() {
  engine::Action* pulse = rateLabel_->getActionByTag(kBonusActionTag);
  if (!pulse) return;
  rateLabel_->stopAction(pulse);
  // The pulse may be cut off halfway through its growth, so the scale is put back by hand.
  rateLabel_->setScale(1.f);
  rateLabel_->setColor(kWhite);
}

engine::ScrollView* HelloWorld::getScrollView() const { return scrollView_; }

// Also called for the tab already shown, which re-applies its layer, scroll position, ads and
// locks.
void HelloWorld::changeTab(int tab) {
  game()->setTab(static_cast<GameData::TAB>(tab));
  AdUtil::setIconAdVisibility(game()->isWallAdVisibile() && tab == GameData::TAB_HOME);
  AdUtil::setBannerAdVisibility(true);
  for (int i = 0; i < kTabs; ++i) {
    if (i == tab) {
      tabLayers_[i]->setVisible(true);
      tabToggles_[i]->setSelectedIndex(kToggleSelected);
      const engine::Size size = tabLayers_[i]->getContentSize();
      // The content size goes in before the offset, which is worked out from the same height.
      scrollView_->setContentSize(size);
      scrollView_->setContentOffset(engine::Vec2(0, -size.height), false);
      // A tab that is no MenuAccessor leaves the forwarded menu as it was.
      if (auto* accessor = dynamic_cast<MenuAccessor*>(tabLayers_[i])) scrollView_->setMenu(accessor->getMenu());
      // Opening the shop counts as having seen its news; the next tick hides the badge.
      if (i == GameData::TAB_SHOP) shopBadgeFlag_ = false;
    } else {
      tabLayers_[i]->setVisible(false);
      tabToggles_[i]->setSelectedIndex(kToggleUnselected);
    }
  }
  // currentTab_ starts at 0, so a saved tab of 1 counts as a change when the scene is built, while
  // re-applying the current tab does not. The full-screen ad is held back as long as a cat is in
  // the room or the tutorial runs.
  if (tab != currentTab_) {
    AdUtil::changeWallAd(tab);
    game()->getAdTypeInfo()->changeWallAdType();
    if (!game()->getCatInfo()->catInRoom() && tutorial()->isDone()) AdUtil::showInterstitialAds();
  }
  AdUtil::setWallAdsButtonVisibility(game()->isWallAdVisibile());
  currentTab_ = tab;
  // Must come last: the loop above gave the locked tabs their ordinary unselected picture, and
  // this puts the lock back.
  applyTabLocks(tutorial()->getStep());
}

void HelloWorld::setToggle(int tab, ToggleIndex index, bool enabled) {
  tabToggles_[tab]->setEnabled(enabled);
  tabToggles_[tab]->setSelectedIndex(index);
}

void HelloWorld::applyTabLocks(int step) {
  // At step 11 status and shop are locked, at 12 and 13 just the shop, from 14 on neither. This
  // method only locks; onClearTutorialStep does the opening.
  if (step < kStatusOpensAtStep) {
    setToggle(GameData::TAB_STATUS, kToggleLocked, false);
    setToggle(GameData::TAB_SHOP, kToggleLocked, false);
  } else if (step < kShopOpensAtStep) {
    setToggle(GameData::TAB_SHOP, kToggleLocked, false);
  }
}

void HelloWorld::update() {
  for (engine::Layer* layer : tabLayers_) layer->setVisible(layer->isVisible());
}

void HelloWorld::onTabChanged(engine::Ref* sender) {
  SoundManager::getInstance()->playSeTap();
  if (auto* toggle = dynamic_cast<engine::MenuItemToggle*>(sender)) {
    // Starts slightly small and springs back to full size, as feedback for the tap.
    toggle->setScale(kPressedScale);
    toggle->runAction(engine::EaseElasticOut::create(engine::ScaleTo::create(kBounceBackSeconds, 1.f)));
    changeTab(toggle->getTag());
  }
}

void HelloWorld::onTapVoiceChange(engine::Ref*) { game()->changeVoiceEnable(); }

void HelloWorld::onItemUnlocked(engine::Ref*) {
  // Unlocks during the tutorial raise no badge; there the flag is set when the shop opens at step
  // 14.
  if (tutorial()->isDone()) shopBadgeFlag_ = true;
}

void HelloWorld::onClearTutorialStep(engine::Ref*) {
  const int step = tutorial()->getStep();
  // Locks first, then opens. At step 12 this keeps the shop shut, and the next line enables the
  // status tab, which applyTabLocks leaves untouched.
  applyTabLocks(step);
  if (step == kStatusOpensAtStep) setToggle(GameData::TAB_STATUS, kToggleUnselected, true);
  if (step == kShopOpensAtStep) {
    setToggle(GameData::TAB_SHOP, kToggleUnselected, true);
    shopBadgeFlag_ = true;
  }

  const float view = scrollView_->getViewSize().height;
  const float home = tabLayers_[GameData::TAB_HOME]->getContentSize().height;
  // An offset of view minus home shows the top of the home tab; the second term raises the content
  // to centre the facility rows. With a view of 600 and a home tab of 900, the rows being 335
  // high, it is -300 + 132.5 = -167.5.
  const float rowsInView = (view - home) + (view - kTutorialRowsHeight) * 0.5f;
  if (step == 5 || step == kStatusOpensAtStep) {
    scrollView_->setContentOffset(engine::Vec2(0, rowsInView), true);
  } else if (step == 6) {
    scrollView_->setContentOffset(engine::Vec2(0, view - home), true);
  }

  // Step 12 maps to bonus 0, step 14 to bonus 1, and -1 means there is nothing to offer. The
  // dialog merely announces the bonus; it is given when the dialog closes.
  const int bonus = step == kStatusOpensAtStep ? 0 : step == kShopOpensAtStep ? 1 : -1;
  if (bonus >= 0 && tutorial()->existsBonus(bonus)) {
    PlatformUtils::showDialog("", tutorial()->getTutorialBonusMessage(bonus).c_str(), this,
                              &HelloWorld::onCloseTutorialBonusDialog);
  }
}

void HelloWorld::onCloseTutorialBonusDialog(engine::Node*, void*) {
  // The step is read afresh, so the bonus depends on the tutorial still standing at 12 or 14 when
  // the dialog closes. At other steps nothing is given.
  const int step = tutorial()->getStep();
  if (step == kStatusOpensAtStep) tutorial()->giveClearBonus(0);
  if (step == kShopOpensAtStep) tutorial()->giveClearBonus(1);
}
