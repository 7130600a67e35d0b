/*
 * Opens an SDL window with an OpenGL ES 2 context and turns SDL events into touches, key and
 * lifecycle calls on the application. create() undoes its own steps when one fails, and the
 * destructor undoes a finished window. poll() is to be called regularly: it delivers the waiting
 * events and also carries scripted clicks, which pass through the same queue as real ones. Touch
 * positions are given in drawable pixels, while SDL's mouse events use window coordinates, so both
 * directions are scaled.
 */
#include "host/desktop/desktop_window.h"

#include <SDL.h>  // window, ES 2 context and events

#include <cstdlib>

namespace desktop {

std::unique_ptr<DesktopWindow> DesktopWindow::create(int width, int height, std::string* error) {
  // SDL would fall back to an off-screen driver; without a display there is
  // no window to show.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    if (error) *error = "no display";
    return nullptr;
  }
  // Has to be set before the video system starts. It makes SDL use EGL on X11, instead of GLX, to
  // create the context.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("SDL_Init: ") + SDL_GetError();
    return nullptr;
  }
  // The attributes must precede SDL_CreateWindow, which uses them to choose the window's pixel
  // format.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  std::unique_ptr<DesktopWindow> window(new DesktopWindow());
  window->window_ = SDL_CreateWindow("Quindle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window->window_) {
    if (error) *error = std::string("SDL_CreateWindow: ") + SDL_GetError();
    // The destructor skips SDL_Quit when window_ and context_ are both null, so it is called here.
    SDL_Quit();
    return nullptr;
  }
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) {
    if (error) *error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    SDL_DestroyWindow(window->window_);
    // Cleared so that the destructor, which runs on return, neither destroys the window again nor
    // quits SDL twice.
    window->window_ = nullptr;
    SDL_Quit();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window->window_, window->context_);
  // The swap interval belongs to the current context, so this follows SDL_GL_MakeCurrent.
  SDL_GL_SetSwapInterval(0);  // the runner paces the frames itself
  return window;
}

DesktopWindow::~DesktopWindow() {
  // The context goes before its window, and SDL itself last.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || context_) SDL_Quit();
}

int DesktopWindow::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int DesktopWindow::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// Takes drawable pixels and queues the press alone. With a window 640 wide and a drawable of 1280,
// x = 500 is queued as 250, and poll() doubles it to 500 again.
void DesktopWindow::scriptClick(float x, float y) {
  // Events carry window coordinates; the drawable may be larger.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  float sx = width() > 0 ? static_cast<float>(ww) / width() : 1.f;
  float sy = height() > 0 ? static_cast<float>(wh) / height() : 1.f;
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.windowID = SDL_GetWindowID(window_);
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = SDL_PRESSED;
  event.button.clicks = 1;
  event.button.x = static_cast<int>(x * sx);
  event.button.y = static_cast<int>(y * sy);
  SDL_PushEvent(&event);
  pendingRelease_ = true;
  releaseX_ = x * sx;
  releaseY_ = y * sy;
}

DesktopWindow::Polled DesktopWindow::poll(Application* app) {
  Polled polled;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  float sx = ww > 0 ? static_cast<float>(width()) / ww : 1.f;
  float sy = wh > 0 ? static_cast<float>(height()) / wh : 1.f;
  // Noted before the loop, so a click scripted while events are handled waits for a later poll. A
  // press queued earlier is delivered in this poll; its release is queued after the loop and
  // delivered in the next, so the application sees them in separate polls.
  bool releaseNext = pendingRelease_;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        // Only a flag for the caller; the remaining events are still handled.
        polled.quit = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // mouseDown_ pairs each Began with one Ended and keeps movement without a pressed button
        // from being sent as a touch.
        if (event.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
          mouseDown_ = true;
          app->touch(engine::TouchPhase::Began, 0, event.button.x * sx, event.button.y * sy);
        }
        break;
      case SDL_MOUSEMOTION:
        if (mouseDown_) app->touch(engine::TouchPhase::Moved, 0, event.motion.x * sx, event.motion.y * sy);
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          app->touch(engine::TouchPhase::Ended, 0, event.button.x * sx, event.button.y * sy);
        }
        break;
      case SDL_KEYDOWN:
        // Holding a key down repeats the event; skipping repeats makes one press count once.
        if (event.key.repeat) break;
        if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) app->backKey();
        if (event.key.keysym.sym == SDLK_F12) polled.screenshot = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) app->enterBackground();
        if (event.window.event == SDL_WINDOWEVENT_RESTORED) app->enterForeground();
        break;
      default:
        break;
    }
  }
  if (releaseNext && pendingRelease_) {
    // The scripted press went through this poll; its release comes next.
    pendingRelease_ = false;
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.windowID = SDL_GetWindowID(window_);
    up.button.button = SDL_BUTTON_LEFT;
    up.button.state = SDL_RELEASED;
    up.button.x = static_cast<int>(releaseX_);
    up.button.y = static_cast<int>(releaseY_);
    SDL_PushEvent(&up);
  }
  return polled;
}

void DesktopWindow::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace desktop
