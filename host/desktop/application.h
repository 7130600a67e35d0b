// What the desktop runner drives: the application behind the host's
// surface, input and lifecycle calls. The game plugs in here (through the
// library's surface-initialisation, end and picture natives); until it
// exists the runner drives the demonstration scene (demo_application.h).
//
// Order of calls from the runner, all on the main (GL) thread:
//   surfaceCreated(w, h)  once the GL context is current; again after the
//                         context was made anew (first = false then)
//   frame(dt)             once per frame: logic tick and drawing
//   touch / backKey       as input arrives, between frames
//   enterBackground / enterForeground  when the window is hidden / shown
//   end()                 the host's end call, before the runner exits
#pragma once

#include <string>

#include "platform/engine/director.h"

namespace desktop {

// What the runner knows that an application may need.
struct RunnerContext {
  std::string configServerUrl;  // base address of the configuration server
  std::string writablePath;
  std::string assetRoot;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual void surfaceCreated(int width, int height, bool first) = 0;
  virtual void frame(float dt) = 0;
  // Frame pixels from the top left.
  virtual void touch(engine::TouchPhase phase, int id, float x, float y) = 0;
  virtual void backKey() = 0;
  virtual void enterBackground() = 0;
  virtual void enterForeground() = 0;
  virtual void end() = 0;
  // True once the application has ended itself (a finish dialog, the end
  // dialog, the director ended).
  virtual bool finished() const = 0;
};

}  // namespace desktop
