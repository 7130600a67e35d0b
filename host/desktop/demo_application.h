// The demonstration the runner shows until the game exists: a scene built
// from the engine's nodes. A batch of creatures from a sheet made in memory
// hops about; a title with a shadow; a tap button that counts taps and
// changes the background colour ("demo: tap N" on standard output); a
// camera button that asks the host for its camera view, whose photo comes
// back through the picture native and is shown; a scrolling list of
// labels; the back key asks the host's end dialog.
#pragma once

#include "host/desktop/engine_application.h"

namespace desktop {

class DemoApplication : public EngineApplication {
 public:
  explicit DemoApplication(RunnerContext context) : EngineApplication(std::move(context)) {}
  ~DemoApplication() override;
  void backKey() override;

  // The taps counted so far (for the runner's log).
  int taps() const;

 protected:
  void launch() override;
};

}  // namespace desktop
