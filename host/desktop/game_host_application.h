// The game behind the desktop runner's application interface, driven as a
// phone's host drives the library: the library-load entry point first, then
// the host activity's natives through the VM ("nativeInit" for every
// surface, "nativeEnd" at the end), the director's ticks with the running
// scene drawn, input to the director's dispatchers, and background and
// foreground handed to the game's application object.
#pragma once

#include <jni.h>

#include <memory>

#include "host/desktop/application.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace desktop {

class GameHostApplication : public Application {
 public:
  explicit GameHostApplication(RunnerContext context);
  ~GameHostApplication() override;

  void surfaceCreated(int width, int height, bool first) override;
  void frame(float dt) override;
  void touch(engine::TouchPhase phase, int id, float x, float y) override;
  void backKey() override;
  void enterBackground() override;
  void enterForeground() override;
  void end() override;
  bool finished() const override { return finished_; }

 private:
  // Calls a static native of the host activity class, as its Java side does.
  static bool callHostNative(const char* name, const char* signature, const jvalue* args);

  RunnerContext context_;
  std::unique_ptr<engine::Renderer> renderer_;
  int width_ = 0;
  int height_ = 0;
  bool finished_ = false;
  bool ended_ = false;
};

}  // namespace desktop
