// Touch behaviour of menus, toggles, the scroll view and the control
// button, driven through the director's touch input without GL.
#include <gtest/gtest.h>

#include "platform/engine/control_button.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/menu.h"
#include "platform/engine/scroll_view.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch.h"
#include "tests/platform/engine/counting_layer.h"
#include "tests/platform/engine/engine_fixture.h"

namespace {

using engine::Vec2;
using engine::TouchPhase;

std::string fixtures() { return std::string(std::getenv("QD_SOURCE_DIR")) + "/tests/platform/engine/fixtures/"; }

// Takes every touch nobody before it claimed.
constexpr int kCatchAllPriority = 1000;
using CatchAll = engine_test::CountingLayer;

// Gives each test a running scene with a catch-all layer behind the widgets. A touch that a widget
// claims does not reach that layer, so catchAll->began counts the touches the widgets let through.
class WidgetTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::FileUtils::getInstance()->setAssetRoot(fixtures());
    scene = runScene();
    catchAll = CatchAll::create(kCatchAllPriority);
    scene->addChild(catchAll);
  }
  // The caches are shared by the whole process, so they are emptied here, before the base class
  // takes down its own part, and no frame or texture carries over into the next test.
  void TearDown() override {
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    EngineTest::TearDown();
  }
  // Design coordinates, origin bottom left (the frame is 640 x 960 too).
  void touch(TouchPhase phase, float x, float y) { director()->handleTouch(phase, 1, x, 960 - y); }
  void tap(float x, float y) {
    touch(TouchPhase::Began, x, y);
    touch(TouchPhase::Ended, x, y);
  }
  // The callback keeps the pointer, so the counter must live as long as the item can be activated.
  engine::MenuItemSprite* item(int* taps) {
    engine::Sprite* normal = engine::Sprite::create("quadrants.png");
    engine::Sprite* pressed = engine::Sprite::create("rgb3.png");
    auto* made = engine::MenuItemSprite::create(normal, pressed, [taps](engine::Ref*) { ++*taps; });
    made->setScale(4);  // 32 x 32
    return made;
  }
  engine::Scene* scene = nullptr;
  CatchAll* catchAll = nullptr;
};

TEST_F(WidgetTest, MenuActivatesTheItemUnderATapOnly) {
  int taps = 0;
  engine::MenuItemSprite* button = item(&taps);
  button->setPosition(Vec2(50, 50));  // 34..66 in the menu
  engine::Menu* menu = engine::Menu::createWithItems({button});
  // On screen the item now covers 134..166 on both axes: 150 is its middle, while 100 and 250 miss
  // it.
  menu->setPosition(Vec2(100, 100));
  scene->addChild(menu);

  tap(150, 150);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(catchAll->began, 0);  // swallowed

  tap(100, 100);  // in the menu, off the item: not claimed
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(catchAll->began, 1);

  // Pressed shows the selected picture; moving off unselects; ending there
  // activates nothing.
  touch(TouchPhase::Began, 150, 150);
  EXPECT_TRUE(button->getSelectedImage()->isVisible());
  EXPECT_FALSE(button->getNormalImage()->isVisible());
  touch(TouchPhase::Moved, 250, 250);
  EXPECT_TRUE(button->getNormalImage()->isVisible());
  touch(TouchPhase::Ended, 250, 250);
  EXPECT_EQ(taps, 1);

  // A cancel activates nothing either.
  touch(TouchPhase::Began, 150, 150);
  touch(TouchPhase::Cancelled, 150, 150);
  EXPECT_EQ(taps, 1);

  button->setEnabled(false);
  tap(150, 150);
  EXPECT_EQ(taps, 1);
  // Enabled again, so that only the hidden menu can keep the next tap from counting.
  button->setEnabled(true);
  menu->setVisible(false);
  tap(150, 150);
  EXPECT_EQ(taps, 1);
}

TEST_F(WidgetTest, ToggleMovesToTheNextItemBeforeItsCallback) {
  // Counts the inner items' own callbacks, which must not run: a tap is reported by the toggle
  // alone.
  int unused = 0;
  std::vector<unsigned> seen;
  engine::MenuItemToggle* toggle = engine::MenuItemToggle::create(
      {item(&unused), item(&unused), item(&unused)},
      [&seen](engine::Ref* sender) { seen.push_back(static_cast<engine::MenuItemToggle*>(sender)->getSelectedIndex()); });
  toggle->setPosition(Vec2(200, 200));
  toggle->setSelectedIndex(1);
  toggle->setSelectedIndex(7);  // ignored
  EXPECT_EQ(toggle->getSelectedIndex(), 1u);
  // The size is that of the unscaled picture; the items' own scale of 4 does not enter it.
  EXPECT_EQ(toggle->getContentSize(), engine::Size(8, 8));
  engine::Menu* menu = engine::Menu::createWithItems({toggle});
  menu->setPosition(Vec2(0, 0));
  scene->addChild(menu);
  tap(200, 200);
  tap(200, 200);
  // From index 1 the first tap moves to 2 and the second wraps round to 0. Had the callback run
  // before the move, it would have seen 1 and 2.
  EXPECT_EQ(seen, (std::vector<unsigned>{2, 0}));
  EXPECT_EQ(unused, 0);
}

TEST_F(WidgetTest, ScrollViewClampsDragsAlongItsAxisAndClipsTouches) {
  engine::ScrollView* view = engine::ScrollView::create(engine::Size(300, 400));
  view->setDirection(engine::ScrollView::Direction::Vertical);
  // Without bouncing, a drag stops dead at the limits, which lets the checks below expect exact
  // offsets in the middle of a touch.
  view->setBounceable(false);
  view->setContentSize(engine::Size(300, 1000));
  view->setPosition(Vec2(100, 100));
  scene->addChild(view);
  // Asked for (0, -1000): clamped so the top of the content shows.
  view->setContentOffset(Vec2(0, -1000));
  // The window is 400 high and the content 1000, so offsets run from 400 - 1000 = -600, with the
  // top showing, to 0, with the bottom showing.
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -600));

  touch(TouchPhase::Began, 200, 200);
  // Up by 80 gives -600 + 80 = -520; the 60 sideways are dropped because the view scrolls
  // vertically.
  touch(TouchPhase::Moved, 260, 280);
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -520));
  // Another 1720 up would give 1200, which is clamped to 0. The finger is far outside the window
  // by now, but the view claimed the touch when it began and still follows it.
  touch(TouchPhase::Moved, 260, 2000);
  EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
  touch(TouchPhase::Ended, 260, 2000);
  EXPECT_EQ(catchAll->began, 0);

  tap(50, 50);  // outside the window
  EXPECT_EQ(catchAll->began, 1);

  // Animated offsets arrive after their move.
  view->setContentOffset(Vec2(0, -300), true);
  tick(0.1f, 3);
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -300));
}

TEST_F(WidgetTest, ControlButtonReportsTouchUpInsideOnly) {
  // The sheet has to be loaded before the sprites below ask for its frames by name.
  ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format2.plist"));
  engine::ControlButton* button =
      engine::ControlButton::create(engine::Scale9Sprite::createWithSpriteFrameName("plain.png"));
  ASSERT_NE(button, nullptr);
  button->setBackgroundSpriteForState(engine::Scale9Sprite::createWithSpriteFrameName("trimmed.png"),
                                      engine::ControlButton::State::Highlighted);
  button->setAdjustBackgroundImage(false);
  button->setZoomOnTouchDown(false);
  button->setScale(4);  // 8 x 8 picture, 32 x 32 on screen
  button->setPosition(Vec2(300, 300));
  std::vector<unsigned> events;
  // One registration covers both events through the mask, and the callback gets the single event
  // that fired, so the order of the two can be checked.
  button->addTargetWithActionForControlEvents(
      [&events](engine::Ref*, engine::ControlButton::ControlEvent e) { events.push_back(e); },
      engine::ControlButton::kTouchUpInside | engine::ControlButton::kTouchUpOutside);
  scene->addChild(button);
  EXPECT_EQ(button->getContentSize(), engine::Size(8, 8));

  touch(TouchPhase::Began, 310, 310);
  // The highlight follows the finger: it is on while 310 is pressed and goes off once the touch
  // moves to 400, off the button.
  EXPECT_TRUE(button->isHighlighted());
  EXPECT_TRUE(button->getBackgroundSpriteForState(engine::ControlButton::State::Highlighted)->isVisible());
  touch(TouchPhase::Ended, 310, 310);
  touch(TouchPhase::Began, 310, 310);
  touch(TouchPhase::Moved, 400, 400);
  EXPECT_FALSE(button->isHighlighted());
  touch(TouchPhase::Ended, 400, 400);
  // The first touch ended on the button and the second away from it, after starting on it.
  EXPECT_EQ(events, (std::vector<unsigned>{engine::ControlButton::kTouchUpInside,
                                           engine::ControlButton::kTouchUpOutside}));
  button->setEnabled(false);
  tap(310, 310);
  EXPECT_EQ(events.size(), 2u);
  // The two earlier presses were claimed by the button. Disabled, it lets the tap through to the
  // layer behind.
  EXPECT_EQ(catchAll->began, 1);
}

}  // namespace
