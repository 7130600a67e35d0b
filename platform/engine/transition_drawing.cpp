/*
 * Draws one frame of a transition by choosing, from the transition's dynamic type, which scene
 * goes straight to the renderer and which is first captured in an off-screen texture. The captured
 * scene is then laid over the other as one or more quads whose opacity follows the progress. The
 * direct scene is visited first, since the later quads must cover it. If the texture cannot be
 * made, that frame shows the direct scene alone.
 */
#include "platform/engine/transition_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/render_texture.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transition.h"

namespace engine {

namespace {

// The scene drawn into a new target of the projection's size; null when
// no target can be made.
RefPtr<RenderTexture> drawOffscreen(Scene* scene, Renderer* renderer, const Mat4& transform, uint32_t flags) {
  const Size& size = renderer->projectionSize();
  // Rounded up so a fractional projection still fits: a width of 320.5 gets 321 texels.
  RefPtr<RenderTexture> target(RenderTexture::create(static_cast<int>(std::ceil(size.width)),
                                                     static_cast<int>(std::ceil(size.height))));
  if (!target) return target;
  // Transparent, so that where the scene paints nothing the other scene stays visible through the
  // tile.
  target->beginWithClear(0, 0, 0, 0);
  scene->visit(renderer, transform, flags | kVisitTransformDirty);
  target->end();
  return target;
}

// One tile of a target's texture at an opacity; (x0, y0, x1, y1) in design units.
void addTile(Renderer* renderer, Texture2D* texture, const Mat4& transform, float x0, float y0, float x1,
             float y1, uint8_t opacity) {
  float w = static_cast<float>(texture->getPixelsWide()), h = static_cast<float>(texture->getPixelsHigh());
  // GL rows of a target start at the bottom, so v grows with y here.
  Quad quad = rectangleQuad(transform, Rect(x0, y0, x1 - x0, y1 - y0), x0 / w, y0 / h, x1 / w, y1 / h,
                            Color3B::white(), opacity);
  renderer->addQuad(texture, BlendFunc::premultiplied(), quad);
}

uint8_t toOpacity(float fraction) {
  // The clamp keeps the narrowing cast from wrapping: 1.02 would give 260, which as uint8_t is 4.
  // A fraction of 0.5 gives 127.5, rounded to 128.
  return static_cast<uint8_t>(std::lround(std::clamp(fraction, 0.f, 1.f) * 255.f));
}

}  // namespace

void drawTransition(TransitionScene& transition, Renderer* renderer, const Mat4& transform, uint32_t flags) {
  if (!renderer) return;
  Scene* in = transition.getInScene();
  Scene* out = transition.getOutScene();
  const Size& size = renderer->projectionSize();
  if (auto* fade = dynamic_cast<TransitionFadeTR*>(&transition)) {
    if (in) in->visit(renderer, transform, flags);
    if (!out) return;
    RefPtr<RenderTexture> target = drawOffscreen(out, renderer, transform, flags);
    if (!target) return;
    // Tiles are square. At 480 x 700 a tile is 40 units, with 12 across and ceil(17.5) = 18 up;
    // the last row is cut at 700 instead of reaching 720.
    float tile = std::min(size.width, size.height) / kTileFadeTilesAcross;
    int across = static_cast<int>(std::ceil(size.width / tile));
    int up = static_cast<int>(std::ceil(size.height / tile));
    for (int j = 0; j < up; ++j) {
      for (int i = 0; i < across; ++i) {
        float x0 = i * tile, y0 = j * tile;
        float x1 = std::min(size.width, x0 + tile), y1 = std::min(size.height, y0 + tile);
        float shown = 1.f - fade->tileProgress((x0 + x1) * 0.5f / size.width, (y0 + y1) * 0.5f / size.height);
        if (shown <= 0.f) continue;
        // The transform already went into the off-screen visit, so passing it here would apply it
        // twice.
        addTile(renderer, target->getTexture(), Mat4(), x0, y0, x1, y1, toOpacity(shown));
      }
    }
    return;
  }
  if (dynamic_cast<TransitionCrossFade*>(&transition)) {
    if (out) out->visit(renderer, transform, flags);
    if (!in) return;
    RefPtr<RenderTexture> target = drawOffscreen(in, renderer, transform, flags);
    if (!target) return;
    addTile(renderer, target->getTexture(), Mat4(), 0, 0, size.width, size.height,
            toOpacity(transition.getProgress()));
    return;
  }
  if (out) out->visit(renderer, transform, flags);
  if (in) in->visit(renderer, transform, flags);
}

}  // namespace engine
