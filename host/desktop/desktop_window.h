// The SDL2 window with a GL ES 2 context (EGL forced on X11), and the
// translation of its events for the application: the left mouse button is
// one touch (id 0), Escape the back key, F12 a screenshot request,
// minimising and restoring the window background and foreground.
#pragma once

#include <memory>
#include <string>

#include "host/desktop/application.h"

struct SDL_Window;

namespace desktop {

class DesktopWindow {
 public:
  static std::unique_ptr<DesktopWindow> create(int width, int height, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // The drawable's size in pixels.
  int width() const;
  int height() const;

  struct Polled {
    bool quit = false;
    bool screenshot = false;
  };
  // Hands every pending event to the application.
  Polled poll(Application* app);
  // Queues a left click at surface pixels (x, y) from the top left, as the
  // mouse would: pressed now, released with the next poll.
  void scriptClick(float x, float y);
  void swap();

 private:
  DesktopWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool mouseDown_ = false;
  bool pendingRelease_ = false;
  float releaseX_ = 0, releaseY_ = 0;
};

}  // namespace desktop
