// Drawing of colour layers: one quad of the white texture over the content
// size, tinted by the colour at the displayed opacity.
#include "platform/engine/layer.h"
#include "platform/engine/renderer.h"

namespace engine {

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
  if (!renderer) return;
  const Size& size = getContentSize();
  Quad quad{};
  const float corners[4][2] = {{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}};
  for (int i = 0; i < 4; ++i) {
    Vec2 world = transform.transformPoint(Vec2(corners[i][0], corners[i][1]));
    quad.corners[i].x = world.x;
    quad.corners[i].y = world.y;
    quad.corners[i].u = 0.5f;
    quad.corners[i].v = 0.5f;
  }
  setQuadColor(&quad, getColor(), getDisplayedOpacity());
  renderer->addQuad(renderer->whiteTexture(), BlendFunc::premultiplied(), quad);
}

}  // namespace engine
