// The home tab: a tall layer with the room (gate, creatures, the visiting
// cat) at the top and eleven facility floors below. It runs its own
// per-frame logic (tutorial steps, cat handling, automatic births,
// stacking, topping up the floors), turns the visit events of the cat plan
// into cat animations and the cat's own events into eaten and bonus
// creatures, and shows the floating "+N" and "-N" labels.
//
// Its files: home_layer.cpp (set-up, frame logic, creatures, cat, gate),
// home_floors.cpp (floors, buy buttons, mist), home_labels.cpp (floating
// labels), home_tutorial.cpp (the tutorial steps played here).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "game/scenes/cat_sprite.h"
#include "game/scenes/gate_sprite.h"
#include "game/scenes/mouse_manager.h"
#include "game/state/cat_event.h"
#include "game/ui/menu_accessor.h"
#include "game/ui/scroll_menu.h"
#include "game/state/game_data.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_batch_node.h"

class HomeLayer : public engine::Layer, public MenuAccessor {
 public:
  static constexpr int kFacilities = GameData::kFacilities;
  static constexpr int kUnitTagBase = 2000;
  static constexpr int kTouchPriority = -138;
  static constexpr int kGatePoolSize = 50;
  static constexpr float kHorizon = 370.f;
  static constexpr const char* kFont = "fonts/FOT-SlumpStd-DB.ttf";

  static HomeLayer* create();
  ~HomeLayer() override;
  // The pictures the playfield's batches draw (the character sheet, packaged
  // or composed, and the shared sheets), for loading them ahead.
  static std::vector<std::string> sheetPictures();

  // The menu of the eleven buy buttons, which the main scene hands to the
  // tab's scroll view.
  ScrollMenu* getMenu() override { return buyMenu_; }
  // The capture scene of the first face registration (tutorial step 1):
  // the application registers its factory, since that scene builds on this
  // folder. Without one the step-1 tap leads nowhere.
  using SceneFactory = std::function<engine::Scene*()>;
  static void setCameraSceneFactory(SceneFactory factory);
  // The part of the screen where the tab is seen (world coordinates): the
  // gate and the cat take taps only inside it. None: the window of the
  // scroll view the layer is in, else the whole screen.
  void setVisibleWindow(const engine::Rect& window);

  void onEnter() override;
  void onExit() override;
  void setVisible(bool visible) override;
  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch* touch) override;

  Mouse* boreMouse(MouseManager* manager);
  Cat* boreCat();
  void cbCatEvent(CatEvent* event);
  void onCatEvent(CatActionEvent* event);
  void onGateClick(Gate* gate);
  void cbMouseWentOut(Mouse* mouse);
  void onBuyButtonClick(engine::Ref* sender);
  void onCloseDialog(engine::Node* dialog);
  void onCloseTutorialPopup(engine::Node* popup);
  void onSuspend();
  void transitionCamera();
  void voice();

  void showTapLabels();
  void showTapLabels(const engine::Vec2& point, unsigned long long count);
  void showMouseEatenLabel(unsigned long long count);
  void onLabelAnimationFinished(engine::Node* label);

  void updateFacilities(int id);
  void updateLabels(int id);
  void hideMist(int id);

  void setupTutorial();
  void delayPopup();
  void checkTutorial();

  // One frame of the playfield's logic (scheduled every frame on the stage).
  void gameLogic(float dt);

  // For the main scene and the tests.
  Gate* getGate() const { return gate_; }
  Cat* getCurrentCat() const { return currentCat_.get(); }
  engine::Sprite* getRoomNode() const { return roomNode_; }
  engine::Sprite* getFacilityArea(int id) const { return validFacility(id) ? areaNodes_[id] : nullptr; }
  MouseManager* getGateManager() const { return gateManager_.get(); }
  MouseManager* getRoomManager() const { return roomManager_.get(); }
  MouseManager* getFacilityManager(int id) const { return validFacility(id) ? facilityManagers_[id].get() : nullptr; }
  engine::Label* getNameLabel(int id) const { return validFacility(id) ? nameLabels_[id] : nullptr; }
  engine::Label* getRateLabel(int id) const { return validFacility(id) ? rateLabels_[id] : nullptr; }
  engine::SpriteBatchNode* getNoiseBatch() const { return noiseBatch_; }
  bool isTutorialActive() const { return tutorialActive_; }
  int64_t getPopupTime() const { return popupTime_; }
  engine::Sprite* getTutorialArrow() const { return tutorialArrow_.get(); }
  engine::Sprite* getStepOneTarget() const { return stepOneTarget_.get(); }
  float getBirthAccumulator() const { return birthAccumulator_; }

 protected:
  HomeLayer() = default;
  bool init() override;

 private:
  static bool validFacility(int id) { return id >= 0 && id < kFacilities; }
  static int tutorialStep();
  static bool usesComposedCharacters();

  // Set-up steps.
  bool loadSheets();
  float buildFloors(float width);
  void buildFacility(int id, float width);
  void buildRoom();
  void placeInitialMice();
  void buildGate();

  // Frame steps.
  void showDueCat();
  void autoBirth(float dt, float moveLeftWeight);
  void stackFloors();
  void topUpFloors();
  float moveLeftWeight() const;

  // Floors.
  void layoutUnits(int id, int count);
  void onHideAnimation(engine::Sprite* mist);
  void onHidMist(engine::Sprite* mist);
  void sendFirstUnitTracker(int id);

  // Floating labels.
  void runFloatingLabel(engine::Label* label, const engine::Vec2& point);
  engine::Vec2 abovePointOfCat() const;

  // Cat: the creature of an unserved meal walks on.
  void releaseUnservedMeal();
  void removeTutorialArrow();
  void clearTutorialStep();
  void startStepOneTransition();

  ScrollMenu* buyMenu_ = nullptr;
  engine::SpriteBatchNode* gameBatch_ = nullptr;
  engine::SpriteBatchNode* characterBatch_ = nullptr;
  engine::SpriteBatchNode* noiseBatch_ = nullptr;
  engine::Node* labelNode_ = nullptr;
  Gate* gate_ = nullptr;
  engine::Sprite* roomNode_ = nullptr;
  engine::Sprite* floorSprites_[kFacilities] = {};
  engine::Sprite* areaNodes_[kFacilities] = {};
  engine::Label* nameLabels_[kFacilities] = {};
  engine::Label* rateLabels_[kFacilities] = {};
  std::unique_ptr<MouseManager> gateManager_;
  std::unique_ptr<MouseManager> roomManager_;
  std::unique_ptr<MouseManager> facilityManagers_[kFacilities];
  double shownRates_[kFacilities] = {};
  engine::Rect roomCage_;
  engine::Rect floorCage_;
  engine::Rect roomRect_;
  engine::RefPtr<Cat> currentCat_;
  float birthAccumulator_ = 0.f;
  bool tutorialActive_ = false;
  engine::RefPtr<engine::Sprite> tutorialArrow_;
  int64_t scriptedCatTime_ = 0;
  int64_t popupTime_ = 0;
  engine::RefPtr<engine::Sprite> stepOneTarget_;
  engine::Rect visibleWindow_;
  bool listeningToVisits_ = false;
};
