// The picture-book entry of one cat level: the cat in a random pose, its
// name and its description from the configuration.
#pragma once

#include "game/ui/modal_layer.h"
#include "platform/engine/sprite.h"

class CatPictureBookDialog : public ModalLayer {
 public:
  static constexpr int kCloseTag = 223;

  static CatPictureBookDialog* createWithCatLevel(int level);
  virtual bool initWithCatLevel(int level);
  void menuButtonCallback(engine::Ref* sender);

  // The pose frame of draw k (0-5; any other k the normal pose).
  static std::string poseFrame(int level, int k);
  engine::Sprite* getPose() const { return pose_; }

 protected:
  CatPictureBookDialog() = default;
  engine::Node* createView() override;

 private:
  engine::Sprite* panel_ = nullptr;
  engine::Sprite* pose_ = nullptr;
  int level_ = 0;
};
