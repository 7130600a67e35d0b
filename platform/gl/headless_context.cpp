/*
 * Builds an EGL display, config, pbuffer surface and GL ES context, then makes the context
 * current. Until the HeadlessContext object exists, a failing step releases by hand what was made
 * so far; afterwards the destructor does it. A failing EGL call makes create() return null with a
 * message that carries EGL's error code.
 */
#include "platform/gl/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace gl {

namespace {

// eglGetError() reports on the latest EGL call in this thread, so this has to run straight after
// the failing one.
std::string eglErrorText(const char* what) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04x)", what, eglGetError());
  return buffer;
}

EGLDisplay surfacelessDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::create(int width, int height, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<HeadlessContext> {
    if (error) *error = why;
    return nullptr;
  };
  if (width <= 0 || height <= 0) return fail("context size must be positive");
  EGLDisplay display = surfacelessDisplay();
  if (display == EGL_NO_DISPLAY) return fail(eglErrorText("eglGetPlatformDisplayEXT(surfaceless)"));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return fail(eglErrorText("eglInitialize"));

  // The sizes are minimums: the first config returned may have more than 8 bits or a deeper depth
  // buffer.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
    // The text is built before eglTerminate(), which would overwrite the error code; the later
    // failure paths keep the same order.
    std::string why = eglErrorText("eglChooseConfig");
    eglTerminate(display);
    return fail(why);
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    std::string why = eglErrorText("eglBindAPI");
    eglTerminate(display);
    return fail(why);
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (surface == EGL_NO_SURFACE) {
    std::string why = eglErrorText("eglCreatePbufferSurface");
    eglTerminate(display);
    return fail(why);
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    std::string why = eglErrorText("eglCreateContext");
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return fail(why);
  }
  std::unique_ptr<HeadlessContext> result(new HeadlessContext());
  result->display_ = display;
  result->surface_ = surface;
  result->context_ = context;
  result->width_ = width;
  result->height_ = height;
  // The message is built while the object is still alive; the destructor then frees the context,
  // surface and display on return.
  if (!result->makeCurrent()) return fail(eglErrorText("eglMakeCurrent"));
  return result;
}

HeadlessContext::~HeadlessContext() {
  if (!display_) return;
  // Released first, because EGL puts off destroying a context or surface that is still current.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  if (surface_) eglDestroySurface(display_, surface_);
  eglTerminate(display_);
}

bool HeadlessContext::makeCurrent() {
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

void HeadlessContext::swapBuffers() { eglSwapBuffers(display_, surface_); }

}  // namespace gl
