// The desktop runner. For now it starts the embedded VM with the host
// class, opens the headless GL context and runs frames of an empty scene.
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/desktop/embedded_vm.h"
#include "platform/gl/headless_context.h"

namespace {

struct Options {
  int frames = 120;
  int width = 720;
  int height = 1280;
};

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--headless") continue;
    if (arg == "--frames" && i + 1 < argc) {
      options->frames = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--headless] [--frames N]\n", argv[0]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) return 2;
  std::string error;
  if (!desktop::startVm(desktop::VmOptions{}, &error)) {
    std::fprintf(stderr, "quindle: %s\n", error.c_str());
    return 1;
  }
  auto context = gl::HeadlessContext::create(options.width, options.height, &error);
  if (!context) {
    std::fprintf(stderr, "quindle: %s\n", error.c_str());
    return 1;
  }
  std::printf("quindle: %s, empty scene, %d frames\n", glGetString(GL_RENDERER), options.frames);
  auto frame = std::chrono::microseconds(16667);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < options.frames; ++i) {
    glViewport(0, 0, options.width, options.height);
    glClearColor(0.98f, 0.93f, 0.84f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    context->swapBuffers();
    next += frame;
    std::this_thread::sleep_until(next);
  }
  std::printf("quindle: done\n");
  return 0;
}
