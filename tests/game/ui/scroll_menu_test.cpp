// The tab scroll view and its menu: taps under 30 units of travel press,
// longer drags scroll and press nothing, and buttons outside the visible
// window do not react.
#include <gtest/gtest.h>

#include "game/ui/scroll_menu.h"
#include "game/ui/scroll_menu_view.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;

// A 640 x 600 window at (0, 200) onto a 640 x 2000 tab with a button near
// its top (shown) and one near its bottom (scrolled out of the window).
class ScrollMenuTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    engine::Scene* scene = runScene();
    view = ScrollMenuView::create();
    view->setViewSize(engine::Size(640, 600));
    view->setDirection(engine::ScrollView::Direction::Vertical);
    view->setBounceable(false);
    view->setPosition(0, 200);
    tab = engine::Layer::create();
    tab->setContentSize(engine::Size(640, 2000));
    menu = ScrollMenu::create();
    menu->setPosition(0, 0);
    shown = addButton(1900, &shownTaps);
    hidden = addButton(100, &hiddenTaps);
    tab->addChild(menu);
    view->addChild(tab);
    view->setContentSize(tab->getContentSize());
    view->setContentOffset(Vec2(0, 600 - 2000));  // the top of the tab
    scene->addChild(view);
    view->setMenu(menu);
    tick();
  }

  engine::MenuItem* addButton(float y, int* taps) {
    engine::MenuItem* item = engine::MenuItem::create([taps](engine::Ref*) { ++*taps; });
    item->setContentSize(engine::Size(200, 80));
    item->setPosition(320, y);
    menu->addChild(item);
    return item;
  }

  void drag(const Vec2& from, const std::vector<Vec2>& path) {
    touch(TouchPhase::Began, from);
    for (const Vec2& p : path) touch(TouchPhase::Moved, p);
    touch(TouchPhase::Ended, path.empty() ? from : path.back());
  }

  ScrollMenuView* view = nullptr;
  engine::Layer* tab = nullptr;
  ScrollMenu* menu = nullptr;
  engine::MenuItem* shown = nullptr;
  engine::MenuItem* hidden = nullptr;
  int shownTaps = 0;
  int hiddenTaps = 0;
};

TEST_F(ScrollMenuTest, TheViewTakesTouchesAtItsPriorityAndClipsTheMenuToItsWindow) {
  EXPECT_EQ(view->getTouchPriority(), -129);
  const engine::Rect clip = menu->getClipRect();
  EXPECT_EQ(clip.origin, Vec2(0, 200));
  EXPECT_EQ(clip.size.width, 640);
  EXPECT_EQ(clip.size.height, 600);
}

TEST_F(ScrollMenuTest, TravelBelowThirtyPressesAndThirtyOrMoreOnlyScrolls) {
  const Vec2 at = centreOf(shown);
  struct Case {
    const char* name;
    std::vector<Vec2> path;
    int taps;
  } cases[] = {
      {"still tap", {}, 1},
      {"wander of 29", {at + Vec2(0, 20), at + Vec2(0, 29)}, 1},
      {"drag of 30 and back", {at + Vec2(0, 30), at + Vec2(0, 5)}, 0},
      {"long drag", {at + Vec2(0, 80), at + Vec2(0, 160)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setContentOffset(Vec2(0, 600 - 2000));
    shownTaps = 0;
    const Vec2 offsetBefore = view->getContentOffset();
    drag(at, c.path);
    EXPECT_EQ(shownTaps, c.taps);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    if (c.taps == 0) {
      EXPECT_NE(view->getContentOffset(), offsetBefore);
    }
  }
}

TEST_F(ScrollMenuTest, EmptySpaceScrollsAndAScrolledOutButtonNeverReacts) {
  const Vec2 offset = view->getContentOffset();
  drag(Vec2(100, 400), {Vec2(100, 450), Vec2(100, 500)});
  EXPECT_EQ(shownTaps + hiddenTaps, 0);
  EXPECT_NE(view->getContentOffset(), offset);

  // The hidden button lies at y = 100 + offset, below the window: a tap there
  // is refused by the view and by the clipped menu.
  view->setContentOffset(Vec2(0, 600 - 2000));
  tapAt(centreOf(hidden));
  EXPECT_EQ(hiddenTaps, 0);
  // Once scrolled into the window it works.
  view->setContentOffset(Vec2(0, 0));
  tapAt(centreOf(hidden));
  EXPECT_EQ(hiddenTaps, 1);
}

TEST_F(ScrollMenuTest, WithoutAMenuTheViewOnlyScrollsAndAnUnclippedMenuTakesTouchesAnywhere) {
  view->setMenu(nullptr);
  tapAt(centreOf(shown));
  EXPECT_EQ(shownTaps, 0);  // the view swallowed it and forwarded nothing
  const Vec2 offset = view->getContentOffset();
  drag(Vec2(100, 400), {Vec2(100, 500)});
  EXPECT_NE(view->getContentOffset(), offset);

  ScrollMenu* loose = ScrollMenu::create();
  int taps = 0;
  engine::MenuItem* item = engine::MenuItem::create([&](engine::Ref*) { ++taps; });
  item->setContentSize(engine::Size(100, 100));
  item->setPosition(320, 1000);
  loose->addChild(item);
  director()->getRunningScene()->addChild(loose);
  tick();
  tapAt(Vec2(320, 1000));  // outside the view's window, no clip set
  EXPECT_EQ(taps, 1);
}

}  // namespace
