// Drawing of scene transitions.
//
// Cross-fade: the outgoing scene is drawn as it is and the incoming scene,
// drawn off-screen, over it at opacity = progress. Tile fade toward the top
// right: the incoming scene is drawn as it is and the outgoing scene,
// drawn off-screen, over it in a grid of tiles, each at opacity
// 1 - tileProgress of its centre. Other transitions show the incoming scene
// over the outgoing one. Without a renderer nothing is drawn.
#pragma once

#include <cstdint>

#include "platform/engine/geometry.h"

namespace engine {

class Renderer;
class TransitionScene;

// Tiles of the tile fade across the shorter side of the screen.
constexpr int kTileFadeTilesAcross = 12;

void drawTransition(TransitionScene& transition, Renderer* renderer, const Mat4& transform, uint32_t flags);

}  // namespace engine
