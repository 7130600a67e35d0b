// The desktop runner: the host activity's stand-in on this machine.
//
// It starts the embedded VM with the host class, opens an SDL2 window with
// a GL ES 2 context (or the headless EGL context with --headless), serves
// the packaged configuration document on loopback unless --server names
// one, and runs the application's frames at 60 a second: mouse and keys in,
// the host calls the library made answered (host_services.h), screenshots
// on F12 and at scripted frames. It ends when the window closes, the frame
// count is reached or the application ends itself. Without a display it
// falls back to a headless session that writes a screenshot every two
// seconds under the writable directory.
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "host/desktop/config_server.h"
#include "host/desktop/demo_application.h"
#include "host/desktop/desktop_window.h"
#include "host/desktop/embedded_vm.h"
#include "host/desktop/game_host_application.h"
#include "host/desktop/host_dialogs.h"
#include "host/desktop/host_services.h"
#include "host/desktop/runner_options.h"
#include "host/desktop/screenshot.h"
#include "platform/android/log.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/sdl_mixer_audio_backend.h"
#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/engine/file_utils.h"
#include "platform/gl/headless_context.h"

#ifndef QD_SOURCE_ROOT
#define QD_SOURCE_ROOT "."
#endif
#ifndef QD_PACKAGED_ROOT
#define QD_PACKAGED_ROOT QD_SOURCE_ROOT "/assets/game"
#endif

namespace {

using Clock = std::chrono::steady_clock;

int fail(const std::string& why) {
  std::fprintf(stderr, "quindle: %s\n", why.c_str());
  return 1;
}

void takeScreenshot(int width, int height, const std::string& path) {
  std::string error;
  if (desktop::writeScreenshot(width, height, path, &error)) {
    std::printf("quindle: screenshot %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "quindle: screenshot %s: %s\n", path.c_str(), error.c_str());
  }
}

// The resource directory the host class answers to the library.
void setHostResourcePath(JNIEnv* env, const std::string& path) {
  android_host::JniMethodInfo info;
  if (!env || !android_host::JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, "setResourcePath",
                                                             "(Ljava/lang/String;)V")) {
    return;
  }
  jstring text = android_host::JniHelper::newString(info.env, path.c_str());
  info.env->CallStaticVoidMethod(info.classID, info.methodID, text);
  android_host::JniHelper::clearException(info.env);
  info.env->DeleteLocalRef(text);
  info.env->DeleteLocalRef(info.classID);
}

}  // namespace

int main(int argc, char** argv) {
  desktop::RunnerOptions options;
  std::string error;
  if (!desktop::parseRunnerOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "quindle: %s\n%s", error.c_str(), desktop::runnerUsage());
    return 2;
  }
  if (options.verbose) android_log_set_min_priority(ANDROID_LOG_VERBOSE);
  if (options.configPath.empty()) options.configPath = std::string(QD_SOURCE_ROOT) + "/assets/config/init_v2.json";
  if (options.assetRoot.empty()) options.assetRoot = std::string(QD_PACKAGED_ROOT) + "/";
  if (options.writablePath.empty()) {
    const char* home = std::getenv("HOME");
    options.writablePath = std::string(home ? home : "/tmp") + "/.local/share/quindle";
  }

  if (options.resourcePath.empty()) options.resourcePath = options.assetRoot;
  if (options.resourcePath.back() != '/') options.resourcePath += '/';

  if (!desktop::startVm(desktop::VmOptions{}, &error)) return fail(error);
  JNIEnv* env = android_host::JniHelper::getEnv();
  setHostResourcePath(env, options.resourcePath);

  std::unique_ptr<desktop::ConfigServer> server;
  std::string serverUrl = options.serverUrl;
  if (serverUrl.empty()) {
    server = desktop::ConfigServer::start(options.configPath, &error);
    if (server) {
      serverUrl = server->baseUrl();
      std::printf("quindle: configuration served at %s%s\n", serverUrl.c_str(), desktop::kConfigPath);
    } else {
      std::fprintf(stderr, "quindle: no configuration server: %s\n", error.c_str());
    }
  }

  std::unique_ptr<desktop::DesktopWindow> window;
  std::unique_ptr<gl::HeadlessContext> headless;
  if (options.headless) {
    headless = gl::HeadlessContext::create(options.width, options.height, &error);
    if (!headless) return fail(error);
  } else {
    window = desktop::DesktopWindow::create(options.width, options.height, &error);
    if (!window) {
      // No display: a headless session that runs by itself and leaves
      // screenshots behind.
      std::printf("quindle: no window (%s); running headless\n", error.c_str());
      options.headless = true;
      options.width = 720;
      options.height = 1280;
      if (options.frames == 0) options.frames = 600;
      std::string shots = options.writablePath + "/screenshots";
      engine::FileUtils::createDirectories(shots);
      for (int frame = 119; frame < options.frames; frame += 120) {
        options.shots.push_back({frame, shots + "/frame-" + std::to_string(frame + 1) + ".png"});
      }
      headless = gl::HeadlessContext::create(options.width, options.height, &error);
      if (!headless) return fail(error);
    }
  }
  int width = window ? window->width() : headless->width();
  int height = window ? window->height() : headless->height();
  std::printf("quindle: %s, %s %dx%d\n", glGetString(GL_RENDERER), window ? "window" : "headless", width, height);

  desktop::RunnerContext context{serverUrl, options.writablePath, options.assetRoot};
  std::unique_ptr<desktop::Application> app;
  if (options.demo) {
    app = std::make_unique<desktop::DemoApplication>(context);
  } else {
    app = std::make_unique<desktop::GameHostApplication>(context);
  }
  if (window) engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::SdlMixerAudioBackend>());
  // In a window the host's dialogs are drawn over the game and take its
  // input while they are up.
  desktop::HostDialogs dialogs;
  desktop::DialogInputFilter input(app.get(), &dialogs);
  const bool dialogsInWindow = window && !options.answerDialogs;
  desktop::HostServices host(
      desktop::DialogAnswers{dialogsInWindow ? &dialogs : nullptr, options.endDialogAnswer, options.photoPath});
  app->surfaceCreated(width, height, true);

  const auto frameTime = std::chrono::microseconds(16667);
  auto next = Clock::now();
  auto last = next;
  int screenshotCount = 0;
  bool quit = false;
  for (int frame = 0; !quit && !app->finished() && (options.frames == 0 || frame < options.frames); ++frame) {
    bool screenshotKey = false;
    for (const desktop::ScriptedClick& click : options.clicks) {
      if (click.frame != frame) continue;
      std::printf("quindle: click at %.0f,%.0f (frame %d)\n", click.x, click.y, frame);
      if (window) {
        window->scriptClick(click.x, click.y);
      } else {
        app->touch(engine::TouchPhase::Began, 0, click.x, click.y);
        app->touch(engine::TouchPhase::Ended, 0, click.x, click.y);
      }
    }
    for (int backAt : options.backKeys) {
      if (backAt != frame) continue;
      std::printf("quindle: back key (frame %d)\n", frame);
      input.backKey();
    }
    if (window) {
      desktop::DesktopWindow::Polled polled = window->poll(&input);
      quit = polled.quit;
      screenshotKey = polled.screenshot;
    }
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    app->frame(dt);
    if (env && host.process(env)) quit = true;
    dialogs.draw();
    for (const desktop::ScriptedShot& shot : options.shots) {
      if (shot.frame == frame) takeScreenshot(width, height, shot.path);
    }
    if (screenshotKey) {
      takeScreenshot(width, height, options.screenshotDir + "/quindle-" + std::to_string(++screenshotCount) + ".png");
    }
    if (window) {
      window->swap();
    } else {
      headless->swapBuffers();
    }
    next += frameTime;
    if (next < Clock::now()) next = Clock::now();  // fell behind: do not rush to catch up
    std::this_thread::sleep_until(next);
  }
  app->end();
  if (env) host.process(env);
  app.reset();
  std::printf("quindle: done\n");
  return 0;
}
