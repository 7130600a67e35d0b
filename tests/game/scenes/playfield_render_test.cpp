// The playfield drawn on the headless GL context: with creatures, with a
// cat, and at a tutorial step. Each frame is written as a PNG under the
// build's "screenshots" folder for a look, and checked for the pictures
// that must be on it.
#include <GLES2/gl2.h>

#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/frame_readback.h"
#include "platform/engine/renderer.h"
#include "platform/gl/headless_context.h"
#include "tests/game/scenes/playfield_fixture.h"

namespace playfield_test {
namespace {

// Each test takes two shots of one scene, without and with the picture under test, and counts the
// pixels that differ inside that picture's world box. One GL context and renderer serve the whole
// suite, while the base fixture sets up the game state and stage anew for each test. Frame size
// and design size are both 640 x 960, so a design unit is a pixel.
constexpr int kWidth = 640;
constexpr int kHeight = 960;

class PlayfieldRenderTest : public PlayfieldTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context_ = gl::HeadlessContext::create(kWidth, kHeight, &error).release();
    ASSERT_NE(context_, nullptr) << error;
    renderer_ = engine::Renderer::create(&error).release();
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    // The renderer goes first, while the context it was created on still exists.
    delete renderer_;
    renderer_ = nullptr;
    delete context_;
    context_ = nullptr;
  }

  HomeLayer* roomOnScreen() {
    HomeLayer* layer = startPlayfield();
    // A layer taller than the screen gets a negative y, 960 - 1500 = -540 for a height of 1500,
    // which brings its upper part into view.
    layer->setPositionY(kHeight - layer->getContentSize().height);
    return layer;
  }

  // Draws the running scene, reads it back (rows from the top) and writes it.
  std::vector<uint8_t> shoot(const std::string& name) {
    renderer_->beginFrame(kWidth, kHeight, engine::Size(kWidth, kHeight));
    renderer_->drawScene(director()->getRunningScene());
    renderer_->endFrame();
    engine::Image image;
    // Three bytes a pixel, the stride changedPixels() counts on.
    EXPECT_TRUE(engine::readFrameBuffer(kWidth, kHeight, 3, &image));
    std::string dir = std::string(std::getenv("QD_BINARY_DIR")) + "/screenshots/";
    engine::FileUtils::createDirectories(dir);
    std::string error;
    EXPECT_TRUE(engine::writePngFile(dir + name + ".png", image, &error)) << error;
    return image.pixels;
  }

  // How many pixels of the box (design units, from the bottom left) differ
  // between two shots.
  static int changedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const engine::Rect& box) {
    int n = 0;
    for (int y = static_cast<int>(box.getMinY()); y < static_cast<int>(box.getMaxY()); ++y) {
      for (int x = static_cast<int>(box.getMinX()); x < static_cast<int>(box.getMaxX()); ++x) {
        // A box may reach past the screen, where the index would land in another row or outside
        // the shot.
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
        // Box y runs up but rows run down: x 10, y 0 is in row 959, at byte (959 * 640 + 10) * 3 =
        // 1841310.
        size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3;
        n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]);
      }
    }
    return n;
  }
  static engine::Rect worldBox(engine::Node* node) {
    // The bounding box is already in the parent's space, so the parent's transform applies; the
    // node needs a parent.
    return node->getParent()->nodeToWorldTransform().transformRect(node->boundingBox());
  }

  static gl::HeadlessContext* context_;
  static engine::Renderer* renderer_;
};

gl::HeadlessContext* PlayfieldRenderTest::context_ = nullptr;
engine::Renderer* PlayfieldRenderTest::renderer_ = nullptr;

TEST_F(PlayfieldRenderTest, RoomWithCreatures) {
  user()->setFacilityCount(0, 3);
  user()->setFacilityCount(1, 1);
  HomeLayer* layer = roomOnScreen();
  std::vector<uint8_t> empty = shoot("playfield_empty_room");
  for (int i = 0; i < 12; ++i) {
    tap(centreOf(layer->getGate()));
    frames(6);
  }
  seconds(1);
  std::vector<uint8_t> busy = shoot("playfield_creatures");
  ASSERT_GT(layer->getGateManager()->getLivingMouseCount(), 0);
  Mouse* m = layer->getGateManager()->getNewestMouse();
  ASSERT_NE(m, nullptr);
  // No frame runs after the second shot, so the box is still where the creature was drawn.
  EXPECT_GT(changedPixels(empty, busy, worldBox(m)), 100) << "a gate creature is drawn";
}

TEST_F(PlayfieldRenderTest, RoomWithACat) {
  user()->setFacilityCount(0, 1);
  user()->setBonusMouse(1000);
  HomeLayer* layer = roomOnScreen();
  std::vector<uint8_t> before = shoot("playfield_before_cat");
  // The visit is set just ahead of the fixed clock, which seconds() moves on and frames() alone
  // does not.
  game()->getCatInfo()->setLiveVisit(CatSchedule{now() + 1, 3}, 0);
  seconds(3);
  ASSERT_NE(layer->getCurrentCat(), nullptr);
  std::vector<uint8_t> withCat = shoot("playfield_cat");
  EXPECT_GT(changedPixels(before, withCat, worldBox(layer->getCurrentCat())), 500) << "the cat is drawn";
}

TEST_F(PlayfieldRenderTest, TutorialStepOne) {
  user()->setTutorialStep(1);
  HomeLayer* layer = roomOnScreen();
  frames(2);
  ASSERT_NE(layer->getStepOneTarget(), nullptr);
  std::vector<uint8_t> step = shoot("playfield_tutorial_step1");
  // With no frame run between the shots, hiding the target is the only change, and its box stays
  // valid.
  layer->getStepOneTarget()->setVisible(false);
  std::vector<uint8_t> without = shoot("playfield_tutorial_step1_hidden");
  EXPECT_GT(changedPixels(without, step, worldBox(layer->getStepOneTarget())), 500) << "the picture to tap is drawn";
}

}  // namespace
}  // namespace playfield_test
