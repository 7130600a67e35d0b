// Drawing of colour layers; without a renderer there is nothing to draw.
#include "platform/engine/layer.h"

namespace engine {

void LayerColor::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace engine
