/*
 * Drives the engine's director with a renderer owned here, which is created at the first surface
 * and reloaded at later ones. Until surfaceCreated has made a renderer, frame does nothing. A
 * renderer failure, the director's end and end() all lead to the finished flag.
 */
#include "host/desktop/engine_application.h"

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/scene.h"
#include "platform/engine/texture_cache.h"

namespace desktop {

EngineApplication::~EngineApplication() {
  // The director was given a bare pointer in frame(); it is cleared only if it is still ours, so
  // another application's renderer stays set.
  if (engine::Director::getInstance()->getRenderer() == renderer_.get()) {
    engine::Director::getInstance()->setRenderer(nullptr);
  }
}

void EngineApplication::surfaceCreated(int width, int height, bool first) {
  width_ = width;
  height_ = height;
  engine::Director* director = engine::Director::getInstance();
  std::string error;
  // An existing renderer means the context was made anew. If its reload fails it is dropped, and
  // the check below treats both failures alike.
  if (!renderer_) {
    renderer_ = engine::Renderer::create(&error);
  } else if (!renderer_->reloadAfterContextLoss(&error)) {
    renderer_.reset();
  }
  if (!renderer_) {
    android_log_print(ANDROID_LOG_ERROR, "Desktop", "renderer: %s", error.c_str());
    finish();
    return;
  }
  engine::TextureCache::getInstance()->reloadAllTextures();
  engine::Size frameSize(static_cast<float>(width), static_cast<float>(height));
  director->setFrameSize(frameSize);
  // Later surfaces change the frame size only; the design size, the paths and the running scene
  // stay.
  if (!first) return;
  director->setDesignResolutionSize(engine::Director::designSizeForFrame(frameSize));
  director->setAnimationInterval(1.0 / 60.0);
  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (!context_.writablePath.empty()) files->setWritablePath(context_.writablePath);
  if (!context_.assetRoot.empty()) files->setAssetRoot(context_.assetRoot);
  // Read back from the file utilities, so it also holds when the context gave no path.
  files->setSearchPaths({files->getWritablePath()});
  launch();
}

void EngineApplication::frame(float dt) {
  engine::Director* director = engine::Director::getInstance();
  if (!renderer_) return;
  // The director visits the running scene with the renderer during its tick.
  renderer_->beginFrame(width_, height_, director->getDesignResolutionSize(), engine::Color4F(0, 0, 0, 1));
  // Set before mainLoop, because the tick itself draws and must fall between beginFrame and
  // endFrame.
  director->setRenderer(renderer_.get());
  director->mainLoop(dt);
  renderer_->endFrame();
  if (director->isEnded()) finish();
}

void EngineApplication::touch(engine::TouchPhase phase, int id, float x, float y) {
  engine::Director::getInstance()->handleTouch(phase, id, x, y);
}

void EngineApplication::backKey() { engine::Director::getInstance()->handleBackKey(); }

void EngineApplication::enterBackground() { engine::Director::getInstance()->stopAnimation(); }

void EngineApplication::enterForeground() { engine::Director::getInstance()->startAnimation(); }

void EngineApplication::end() {
  engine::Director::getInstance()->end();
  finish();
}

}  // namespace desktop
