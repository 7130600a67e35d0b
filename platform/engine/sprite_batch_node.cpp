/*
 * Puts one texture on a whole subtree by making it the renderer's override for the length of
 * visit(); Sprite::draw() picks that override before the sprite's own texture. addChild() keeps
 * out direct children that would clash with it.
 */
#include "platform/engine/sprite_batch_node.h"

#include "platform/android/log.h"
#include "platform/engine/renderer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create() { return createWithTexture(nullptr); }

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned capacity) {
  Texture2D* texture = TextureCache::getInstance()->addImage(file);
  if (!texture) return nullptr;
  return createWithTexture(texture, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned) {
  auto* batch = new SpriteBatchNode();
  batch->texture_ = texture;
  return autoreleased(batch, batch->init());
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
  if (auto* sprite = dynamic_cast<Sprite*>(child)) {
    // Only a clash of two known textures is refused; other nodes and sprites without a texture
    // pass, and so does everything while the batch has none itself.
    if (texture_ && sprite->getTexture() && sprite->getTexture() != texture_.get()) {
      android_log_print(ANDROID_LOG_ERROR, "SpriteBatchNode", "refused a sprite of another texture (%s)",
                        sprite->getTexture()->getPath().c_str());
      return;
    }
  }
  Node::addChild(child, zOrder, tag);
}

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!renderer || !texture_) {
    Node::visit(renderer, parentTransform, parentFlags);
    return;
  }
  renderer->pushBatchTexture(texture_.get());
  Node::visit(renderer, parentTransform, parentFlags);
  // The pop must match the push, or nodes drawn after this subtree would get the batch's texture
  // too.
  renderer->popBatchTexture();
}

}  // namespace engine
