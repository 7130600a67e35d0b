// An application on the engine: the director ticks and visits the running
// scene with the renderer (transitions blended), input goes to the
// director's dispatchers. Subclasses build the first scene in launch().
#pragma once

#include <memory>

#include "host/desktop/application.h"
#include "platform/engine/renderer.h"

namespace desktop {

class EngineApplication : public Application {
 public:
  explicit EngineApplication(RunnerContext context) : context_(std::move(context)) {}
  ~EngineApplication() override;

  void surfaceCreated(int width, int height, bool first) override;
  void frame(float dt) override;
  void touch(engine::TouchPhase phase, int id, float x, float y) override;
  void backKey() override;
  void enterBackground() override;
  void enterForeground() override;
  void end() override;
  bool finished() const override { return finished_; }

  engine::Renderer* renderer() const { return renderer_.get(); }

 protected:
  // The first surface: the design size is set; run the first scene.
  virtual void launch() = 0;
  void finish() { finished_ = true; }
  const RunnerContext& context() const { return context_; }

 private:
  RunnerContext context_;
  std::unique_ptr<engine::Renderer> renderer_;
  int width_ = 0;
  int height_ = 0;
  bool finished_ = false;
};

}  // namespace desktop
