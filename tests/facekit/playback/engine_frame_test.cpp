// After a face is drawn into the capture frame buffer, the engine's next
// frame is pixel-identical to one drawn without the face pass.
#include <GLES2/gl2.h>

#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_render.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"
#include "tests/facekit/playback/playback_fixtures.h"
#include "tests/platform/engine/render_fixture.h"

namespace {

class EngineAfterFace : public engine_test::RenderTest {};

// Reads whichever framebuffer is bound, so the surface must be bound again before the second call.
// Four bytes per pixel keep rows free of padding.
std::vector<unsigned char> readSurface() {
  std::vector<unsigned char> px(size_t(engine_test::kSurface) * engine_test::kSurface * 4);
  glReadPixels(0, 0, engine_test::kSurface, engine_test::kSurface, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

TEST_F(EngineAfterFace, NextFrameIsPixelIdentical) {
  engine::Scene* scene = runScene();
  // The scene mixes a translucent layer with a scaled, rotated and faded sprite, so blending,
  // texture or shader state left over from the face pass would show in the pixels.
  engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(40, 80, 120, 160), 100, 60);
  layer->setPosition(engine::Vec2(10, 30));
  scene->addChild(layer);
  engine::Sprite* sprite = engine::Sprite::create("quadrants.png");
  ASSERT_NE(sprite, nullptr);
  sprite->setScale(5);
  sprite->setRotation(30);
  sprite->setOpacity(200);
  sprite->setPosition(engine::Vec2(64, 64));
  scene->addChild(sprite);
  drawFrame(scene);
  const auto without = readSurface();

  velmora::VlRender render;
  velmora::vlRect view{0, 0, 256, 256};
  ASSERT_EQ(render.Init(dir.path().c_str(), view, nullptr), 0);
  auto model = playback_test::fixtureModel();
  velmora::VlFace face;
  ASSERT_EQ(face.Load(model.get()), 0);
  render.SetFace(&face);
  face.GetCtlAnimation()->Update(1000);
  {
    // The scope ends the capture buffer's life before the engine draws again.
    playback_test::FrameBuffer fb;
    fb.clear();
    render.Draw();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  drawFrame(scene);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both pixel arrays.
  EXPECT_TRUE(readSurface() == without);
}

}  // namespace
