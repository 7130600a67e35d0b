// The host's dialogs in a window, drawn in the game window over the game
// with the engine's labels and the packaged font: the game keeps running
// beneath (its loop is never blocked), but takes no touch or back key while
// a dialog is up. One dialog at a time: a request made meanwhile waits for
// the open one to close. A button press answers with the button's index;
// the back key answers with the dialog's cancel button.
//
// Coordinates: the dialog is laid out in the director's design units (the
// game's projection) and drawn through the current renderer after the game
// has drawn its frame; input comes in surface pixels from the top left.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/desktop/application.h"
#include "platform/engine/geometry.h"
#include "platform/engine/node.h"
#include "platform/engine/ref.h"

namespace desktop {

struct HostDialogRequest {
  std::string title;                 // may be empty
  std::string message;
  std::vector<std::string> buttons;  // left to right; at least one
  int cancelButton = 0;              // what the back key answers
  std::function<void(int button)> answered;
};

class HostDialogs {
 public:
  HostDialogs();
  ~HostDialogs();
  HostDialogs(const HostDialogs&) = delete;
  HostDialogs& operator=(const HostDialogs&) = delete;

  void open(HostDialogRequest request);
  bool shown() const { return !queue_.empty(); }
  // The title and message of the dialog shown, or empty.
  std::string shownText() const;

  // Input while shown. A button answers when the touch that began on it
  // ends on it.
  void touch(engine::TouchPhase phase, float surfaceX, float surfaceY);
  void backKey();

  // Draws the dialog shown (if any) over the frame just drawn.
  void draw();

 private:
  void build();
  void answer(int button);
  engine::Vec2 toDesign(float surfaceX, float surfaceY) const;
  int buttonAt(const engine::Vec2& design) const;

  std::deque<HostDialogRequest> queue_;
  engine::RefPtr<engine::Node> root_;  // built for the front request
  std::vector<engine::Rect> buttonRects_;  // design units
  int pressed_ = -1;
};

// The application as the window sees it while host dialogs may be up:
// everything goes to the application, except touches and the back key
// while a dialog is shown, which go to the dialog.
class DialogInputFilter : public Application {
 public:
  DialogInputFilter(Application* app, HostDialogs* dialogs) : app_(app), dialogs_(dialogs) {}
  void surfaceCreated(int width, int height, bool first) override { app_->surfaceCreated(width, height, first); }
  void frame(float dt) override { app_->frame(dt); }
  void touch(engine::TouchPhase phase, int id, float x, float y) override;
  void backKey() override;
  void enterBackground() override { app_->enterBackground(); }
  void enterForeground() override { app_->enterForeground(); }
  void end() override { app_->end(); }
  bool finished() const override { return app_->finished(); }

 private:
  Application* app_;
  HostDialogs* dialogs_;
  bool appTouchDown_ = false;  // the game holds a touch that began before
};

}  // namespace desktop
