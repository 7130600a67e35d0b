#include "platform/engine/scene.h"

#include "platform/engine/director.h"

namespace engine {

Scene::Scene() = default;

Scene* Scene::create() {
  auto* scene = new Scene();
  if (!scene->init()) {
    delete scene;
    return nullptr;
  }
  scene->autorelease();
  return scene;
}

bool Scene::init() {
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getVisibleSize());
  return true;
}

}  // namespace engine
