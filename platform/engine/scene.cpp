/*
 * Creates scenes that are sized to the visible area as part of their initialisation.
 */
#include "platform/engine/scene.h"

#include "platform/engine/director.h"

namespace engine {

Scene::Scene() = default;

Scene* Scene::create() {
  auto* scene = new Scene();
  return autoreleased(scene, scene->init());
}

bool Scene::init() {
  coverVisibleArea();
  return true;
}

}  // namespace engine
