// One headless frame of 1,000 sprites in four batches and 50 shadowed
// labels on a 720 x 1280 surface: build, visit, batch, draw, glFinish.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>

#include "platform/engine/autorelease_pool.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/label.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_batch_node.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "platform/gl/headless_context.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf";

void BM_HeadlessFrame(benchmark::State& state) {
  std::string error;
  auto context = gl::HeadlessContext::create(720, 1280, &error);
  // A failed context leaves the renderer null too, so the one check below covers both steps and
  // error holds the message of the one that failed. Being declared after the context, the renderer
  // is destroyed before it.
  auto renderer = context ? engine::Renderer::create(&error) : nullptr;
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::FileUtils::getInstance()->setAssetRoot(std::string(std::getenv("QD_SOURCE_DIR")) +
                                                 "/tests/platform/engine/fixtures/");
  // Must come before the sprites are made, since they look their frames up by name in this cache.
  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format2.plist");
  // The height keeps the surface's proportions: 640 * 1280 / 720 = 1137.78.
  const engine::Size design(640, 1137.78f);
  engine::RefPtr<engine::Scene> scene(engine::Scene::create());
  const char* frames[] = {"plain.png", "rotated.png", "trimmed.png"};
  for (int b = 0; b < 4; ++b) {
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create("sheet.png", 250);
    scene->addChild(batch);
    for (int i = 0; i < 250; ++i) {
      engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frames[i % 3]);
      // Fixed arithmetic scatters the sprites the same way in each run. For i = 100 and b = 1, x
      // is 3711 % 640 = 511 and y is 5397 % 1137 = 849.
      sprite->setPosition(engine::Vec2(static_cast<float>((i * 37 + b * 11) % 640),
                                       static_cast<float>((i * 53 + b * 97) % 1137)));
      sprite->setScale(4.f);
      sprite->setRotation(static_cast<float>(i % 360));
      sprite->setFlipX(i % 2 == 0);
      batch->addChild(sprite);
    }
  }
  for (int i = 0; i < 50; ++i) {
    engine::Label* label = engine::Label::create(std::to_string(i * 1234567) + " 匹", kFont, 24);
    label->enableShadow(engine::Size(2, -2), 0.5f, 0.5f);
    // The last label sits at 20 + 49 * 22 = 1098, still inside the design height.
    label->setPosition(engine::Vec2(320.f, 20.f + i * 22.f));
    scene->addChild(label);
  }
  // Drops the pool's references from the set-up before timing starts; the scene lives on through
  // its RefPtr.
  engine::AutoreleasePool::getInstance()->clear();
  for (auto _ : state) {
    renderer->beginFrame(720, 1280, design);
    renderer->drawScene(scene.get());
    renderer->endFrame();
    // Waits until GL has carried out the commands, so the time covers the drawing and not just its
    // submission.
    glFinish();
  }
  state.counters["draw_calls"] = renderer->drawCalls();
  state.counters["quads"] = renderer->quadsDrawn();
  // The scene goes first so that its nodes let go of their frames and textures before the caches
  // are emptied, all while the GL context still exists.
  scene.reset();
  engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
  engine::TextureCache::getInstance()->removeAllTextures();
  engine::AutoreleasePool::getInstance()->clear();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond);

}  // namespace
