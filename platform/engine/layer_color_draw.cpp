// Drawing of colour layers: one quad of the white texture over the content
// size, tinted by the colour at the displayed opacity.
#include "platform/engine/layer.h"
#include "platform/engine/renderer.h"

namespace engine {

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
  if (!renderer) return;
  const Size& size = getContentSize();
  Quad quad = rectangleQuad(transform, Rect(0, 0, size.width, size.height), 0.5f, 0.5f, 0.5f, 0.5f, getColor(),
                            getDisplayedOpacity());
  renderer->addQuad(renderer->whiteTexture(), BlendFunc::premultiplied(), quad);
}

}  // namespace engine
