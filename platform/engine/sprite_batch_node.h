// Sprite batches: a node whose whole subtree draws from one texture.
//
// Every sprite below a batch is drawn with the batch's texture, in the
// batch's drawing order, so the subtree goes to GL as one batch (the
// renderer splits only where a blend function changes). Adding a sprite of
// another texture as a direct child is refused (logged), since its frame
// rectangle would point into the wrong picture. The capacity only reserves.
#pragma once

#include <string>

#include "platform/engine/node.h"
#include "platform/engine/texture.h"

namespace engine {

class SpriteBatchNode : public Node {
 public:
  static constexpr unsigned kDefaultCapacity = 29;
  // An empty batch without a texture (setTexture later).
  static SpriteBatchNode* create();
  // Null when the picture cannot be loaded.
  static SpriteBatchNode* create(const std::string& file, unsigned capacity = kDefaultCapacity);
  static SpriteBatchNode* createWithTexture(Texture2D* texture, unsigned capacity = kDefaultCapacity);

  Texture2D* getTexture() const { return texture_.get(); }
  void setTexture(Texture2D* texture) { texture_ = texture; }

  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

 protected:
  SpriteBatchNode() = default;

 private:
  RefPtr<Texture2D> texture_;
};

}  // namespace engine
