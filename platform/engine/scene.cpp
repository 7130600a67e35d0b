#include "platform/engine/scene.h"

#include "platform/engine/director.h"

namespace engine {

Scene::Scene() = default;

Scene* Scene::create() {
  auto* scene = new Scene();
  return autoreleased(scene, scene->init());
}

bool Scene::init() {
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getVisibleSize());
  return true;
}

}  // namespace engine
