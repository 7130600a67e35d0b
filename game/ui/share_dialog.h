// Shares a text about the game through the host's app chooser. The
// incentive share (type 0) starts the production bonus, the photo share
// (type 1) earns a retake; either only when the host reports that an app
// was picked (result 0). The dialog owns its chooser channel, so a pick
// reported after the dialog went is forgotten with it.
#pragma once

#include <memory>

#include "game/host/share_channels.h"
#include "game/ui/modal_layer.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"

class ShareDialog : public ModalLayer {
 public:
  enum DialogType { kIncentiveShare = 0, kPhotoShare = 1 };
  static constexpr int kCloseTag = 0;
  static constexpr int kShareTag = 3;

  static ShareDialog* create(DialogType type);

  DialogType getType() const { return type_; }
  engine::MenuItem* getShareButton() const { return shareButton_; }
  engine::Node* getTimeLabel() const { return timeLabel_; }
  engine::Node* getDescriptionLabel() const { return descriptionLabel_; }

  void menuButtonCallback(engine::Ref* sender);
  void onShareResult(Share* share, ShareResult result);

 protected:
  explicit ShareDialog(DialogType type);
  engine::Node* createView() override;

 private:
  engine::MenuItemSprite* createMenuItem(const char* normal, const char* pressed);
  bool addTimeLabel(float panelWidth);
  void startShare();

  engine::Sprite* panel_ = nullptr;
  engine::MenuItem* closeButton_ = nullptr;
  engine::MenuItem* shareButton_ = nullptr;
  engine::Node* timeLabel_ = nullptr;
  engine::Node* descriptionLabel_ = nullptr;
  DialogType type_;
  std::unique_ptr<AndroidIntentList> chooser_;
};
