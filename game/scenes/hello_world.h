// The main scene's layer: a header with the creature count, the production
// rate and the voice switch; a footer with the three-tab bar and its two
// badges; a vertical scroll view holding the tab layers; a grey band that
// keeps the banner ad's height free. Each frame it advances the game state
// and refreshes the header, the badges, the music and the bonus pulse. It
// also switches tabs (with their ad calls), locks tabs while the tutorial
// runs, gives the tutorial's clear bonuses and answers the back key.
#pragma once

#include <cstdint>

#include "platform/engine/layer.h"

namespace engine {
class Label;
class MenuItemToggle;
class Scene;
class ScrollView;
class Sprite;
}  // namespace engine

class ScrollMenuView;

class HelloWorld : public engine::Layer {
 public:
  enum MusicState { kMusicNone = 0, kMusicMouse = 1, kMusicCat = 2 };
  enum ToggleIndex { kToggleUnselected = 0, kToggleSelected = 1, kToggleLocked = 2 };
  static constexpr int kTabs = 3;
  static constexpr int kMenuTouchPriority = -139;
  static constexpr int kBonusActionTag = 10000;
  static constexpr float kTabBarHeight = 58.f;  // the tab bar above the banner band

  static engine::Scene* scene();
  static HelloWorld* create();
  bool init() override;
  ~HelloWorld() override;

  void gameLogic(float dt);
  void changeTab(int tab);
  // Re-applies every tab layer's visibility, so each tab refreshes.
  void update();
  void runFadeInAnimation(engine::Sprite* sprite);
  void startBonusAnimation();
  void stopBonusAnimation();

  void onTabChanged(engine::Ref* sender);
  void onTapVoiceChange(engine::Ref* sender);
  void onItemUnlocked(engine::Ref* object);
  void onClearTutorialStep(engine::Ref* object);
  void onCloseTutorialBonusDialog(engine::Node* node, void* data);

  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void keyBackClicked() override;

  // What the frame shows (tests and the tab owners).
  engine::Label* getCountLabel() const { return countLabel_; }
  engine::Label* getRateLabel() const { return rateLabel_; }
  engine::Layer* getTabLayer(int tab) const { return tab >= 0 && tab < kTabs ? tabLayers_[tab] : nullptr; }
  engine::MenuItemToggle* getTabToggle(int tab) const { return tab >= 0 && tab < kTabs ? tabToggles_[tab] : nullptr; }
  engine::Sprite* getHomeBadge() const { return homeBadge_; }
  engine::Sprite* getShopBadge() const { return shopBadge_; }
  engine::ScrollView* getScrollView() const;
  int getCurrentTab() const { return currentTab_; }
  bool getShopBadgeFlag() const { return shopBadgeFlag_; }
  int getMusicState() const { return musicState_; }

 private:
  HelloWorld() = default;
  // Set-up steps.
  void addHeader(const engine::Size& visible);
  engine::Node* addVoiceSwitch();
  void addTabBar(const engine::Size& visible);
  void addTabLayers(const engine::Size& visible);
  void observeNotifications();
  // Per-frame steps.
  void refreshHeader();
  void refreshBadges(bool catPresent);
  void refreshMusic(bool catPresent);
  // Locks and opens the tabs for a tutorial step.
  void applyTabLocks(int step);
  void setToggle(int tab, ToggleIndex index, bool enabled);

  engine::Label* countLabel_ = nullptr;
  engine::Label* rateLabel_ = nullptr;
  unsigned long long shownCount_ = 0;
  double currentRate_ = 0.0;
  double shownRate_ = -1.0;
  engine::Layer* tabLayers_[kTabs] = {};
  ScrollMenuView* scrollView_ = nullptr;
  engine::Sprite* homeBadge_ = nullptr;
  engine::Sprite* shopBadge_ = nullptr;
  engine::MenuItemToggle* tabToggles_[kTabs] = {};
  int currentTab_ = 0;
  bool shopBadgeFlag_ = false;
  int musicState_ = kMusicNone;

  // Layout pieces built by one step and placed by a later one.
  float band_ = 0.f;
  bool countedLive_ = false;  // counted among the live main scenes
  float sinceSave_ = 0.f;     // seconds of play since the last periodic save
  engine::Sprite* header_ = nullptr;
  engine::Sprite* footer_ = nullptr;
  engine::Sprite* background_ = nullptr;
  engine::Node* tabMenu_ = nullptr;
};
