// Where the status tab leaves to: the prologue and the face retake. The
// scenes live in folders that build on this one, so the application
// registers their factories at start-up. A route without a factory goes
// nowhere.
#pragma once

#include <functional>

#include "platform/engine/scene.h"

class SceneRoutes {
 public:
  using Factory = std::function<engine::Scene*()>;

  static void setPrologueScene(Factory factory);
  static void setRetakeScene(Factory factory);
  // Replaces the running scene by the route's scene; false when the route
  // has no factory or its factory gave no scene.
  static bool goToPrologue();
  static bool goToRetake();
};
