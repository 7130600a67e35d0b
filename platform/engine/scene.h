// A scene: the root of what the director shows, the size of the visible
// area, placed at the origin.
#pragma once

#include "platform/engine/node.h"

namespace engine {

class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;

 protected:
  Scene();
};

}  // namespace engine
