// Buys units of one facility from the playfield. The first unit closes the
// dialog (the playfield then unveils the facility); later units keep it
// open and pulse the owned count. The close button flies in once the panel
// has arrived; before that only the back key closes it.
#pragma once

#include "game/ui/item_panel_dialog.h"

class FacilityPurchaseDialog : public ItemPanelDialog {
 public:
  static FacilityPurchaseDialog* createWithItemId(int facility);
  virtual bool initWithItemId(int facility);
  engine::Sprite* getFacilityPicture() const { return picture_; }
  int getFacility() const { return facility_; }

 protected:
  FacilityPurchaseDialog() = default;
  engine::Node* createView() override;
  engine::Action* createEnterAction(engine::Node* view) override;
  void buy() override;

 private:
  // The picture for the owned count, fitted and placed; false when missing.
  bool placePicture();
  void addTutorialArrow();
  void onEnterActionFinished();
  void updateView(bool animate);

  engine::Sprite* picture_ = nullptr;
  int facility_ = 0;
};
