/*
 * Replaces the running scene with one made by a registered factory, so this code needs no scene
 * class. A setter must run before its goTo call: with no factory, or one that returns null, the
 * route logs an error, returns false and keeps the running scene.
 */
#include "game/ui/scene_routes.h"

#include "platform/android/log.h"
#include "platform/engine/director.h"

namespace {

// The static inside the function is built on first use, so a setter called during another file's
// static initialisation still finds it ready.
SceneRoutes::Factory& prologueFactory() {
  static SceneRoutes::Factory factory;
  return factory;
}

SceneRoutes::Factory& retakeFactory() {
  static SceneRoutes::Factory factory;
  return factory;
}

bool replaceWith(const SceneRoutes::Factory& factory, const char* route) {
  engine::Scene* scene = factory ? factory() : nullptr;
  if (!scene) {
    android_log_print(ANDROID_LOG_ERROR, "game_ui", "no scene for the %s route", route);
    return false;
  }
  engine::Director::getInstance()->replaceScene(scene);
  return true;
}

}  // namespace

void SceneRoutes::setPrologueScene(Factory factory) { prologueFactory() = std::move(factory); }
void SceneRoutes::setRetakeScene(Factory factory) { retakeFactory() = std::move(factory); }
bool SceneRoutes::goToPrologue() { return replaceWith(prologueFactory(), "prologue"); }
bool SceneRoutes::goToRetake() { return replaceWith(retakeFactory(), "retake"); }
