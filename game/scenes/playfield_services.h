// What the playfield asks of the screens around it: the sound effects, the
// shared pictures, the purchase dialog, the tutorial pop-up, whether a
// dialog is open, and the way to the capture scene. The main scene installs
// the game's implementation; the default plays nothing, opens nothing and
// makes the shared pictures straight from their frames, which is what the
// playfield's tests run on.
#pragma once

#include <functional>

#include "platform/engine/node.h"
#include "platform/engine/sprite.h"

class PlayfieldServices {
 public:
  using DialogClosed = std::function<void(engine::Node* dialog, bool purchased)>;
  using PopupClosed = std::function<void(engine::Node* popup)>;

  virtual ~PlayfieldServices() = default;

  // The installed services (the default ones when none is installed).
  static PlayfieldServices* get();
  // Installs services (not owned); nullptr goes back to the default.
  static void install(PlayfieldServices* services);

  virtual void playSeTap() {}
  virtual void playSeCatEat() {}
  virtual void playSeCatPlay() {}
  virtual void playSeGogogo() {}
  virtual void playSeVoice() {}
  virtual void pauseBgm() {}
  virtual void resumeBgm() {}

  // Opens the purchase dialog of facility id over node, tagged id; closed
  // is called once when it closes. False when no dialog was opened.
  virtual bool showFacilityPurchaseDialog(engine::Node* node, int id, DialogClosed closed);
  // Opens the tutorial pop-up of the step over node. False when none opened.
  virtual bool showTutorialPopup(engine::Node* node, int step, PopupClosed closed);
  // True while any modal dialog or pop-up is open.
  virtual bool isModalVisible() const { return false; }
  // Replaces the running scene by the capture scene (first registration).
  virtual void transitionCamera() {}

  // The shared pictures; null when a frame is unknown.
  virtual engine::Sprite* getFacilitySprite(int id, int count);
  virtual engine::Sprite* getMistSprite();
  virtual engine::Sprite* createTutorialArrow();
  virtual engine::Sprite* createTutorialArrowForCat();
};
