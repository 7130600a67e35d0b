// The modal base: touch routing under a dialog, priorities by depth, the
// back key, the listener, enter actions, and dialogs that close themselves
// inside their own call-backs (run this under AddressSanitizer: an early
// destruction shows as a use after free).
#include <functional>

#include <gtest/gtest.h>

#include "game/ui/modal_layer.h"
#include "game/ui/scroll_menu_view.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

using engine::Vec2;

// A dialog whose view is a 200 x 100 node at (320, 568) holding a menu with
// one 100 x 50 button at the view's centre, inside a nested node.
class TestDialog : public ModalLayer {
 public:
  static int destroyed;
  static TestDialog* create(bool withEnterAction = false, bool failView = false) {
    auto* dialog = new TestDialog();
    dialog->withEnterAction_ = withEnterAction;
    dialog->failView_ = failView;
    return finishCreate(dialog, dialog->init());
  }
  ~TestDialog() override { ++destroyed; }

  engine::Node* view = nullptr;
  engine::Menu* menu = nullptr;
  engine::MenuItem* button = nullptr;
  std::function<void(TestDialog*)> onButton;
  int buttonTaps = 0;

 protected:
  engine::Node* createView() override {
    if (failView_) return nullptr;
    view = engine::Node::create();
    view->setContentSize(engine::Size(200, 100));
    view->setAnchorPoint(Vec2(0.5f, 0.5f));
    view->setPosition(320, 568);
    engine::Node* holder = engine::Node::create();
    menu = engine::Menu::create();
    menu->setPosition(0, 0);
    button = engine::MenuItem::create([this](engine::Ref*) {
      ++buttonTaps;
      if (onButton) onButton(this);
    });
    button->setContentSize(engine::Size(100, 50));
    button->setPosition(100, 50);
    menu->addChild(button);
    holder->addChild(menu);
    view->addChild(holder);
    return view;
  }
  engine::Action* createEnterAction(engine::Node* v) override {
    return withEnterAction_ ? ModalLayer::createEnterAction(v) : nullptr;
  }

 private:
  bool withEnterAction_ = false;
  bool failView_ = false;
};
int TestDialog::destroyed = 0;

using ui_test::CountingLayer;

struct Listener {
  std::vector<engine::Node*> closed;
  int cancelledSeen = -1;
  void onClose(engine::Node* dialog) {
    closed.push_back(dialog);
    cancelledSeen = static_cast<ModalLayer*>(dialog)->cancelled;
  }
};

class ModalLayerTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    TestDialog::destroyed = 0;
  }
};

TEST_F(ModalLayerTest, NothingBeneathADialogGetsATouchWhileItsOwnButtonsDo) {
  engine::Scene* scene = runScene();
  // What lies below: the main scene's bars (-139), the cat and gate (-138),
  // the tab scroll view (-129) and an ordinary menu.
  int belowTaps = 0;
  std::vector<CountingLayer*> below;
  for (int priority : {-139, -138, -129}) {
    below.push_back(CountingLayer::create(priority));
    scene->addChild(below.back());
  }
  engine::Menu* menu = engine::Menu::create();
  engine::MenuItem* item = engine::MenuItem::create([&](engine::Ref*) { ++belowTaps; });
  item->setContentSize(engine::Size(640, 1136));
  item->setPosition(320, 568);
  menu->addChild(item);
  scene->addChild(menu);

  TestDialog* dialog = TestDialog::create();
  ASSERT_NE(dialog, nullptr);
  dialog->show(menu);  // climbs to the scene
  EXPECT_EQ(dialog->getParent(), scene);
  tick();
  EXPECT_TRUE(ModalLayer::isVisibled());
  EXPECT_EQ(dialog->getTouchPriority(), -140);
  EXPECT_EQ(dialog->menu->getTouchPriority(), -143);  // view -141, holder -142, menu -143

  tapAt(Vec2(20, 20));          // outside the dialog's button
  tapAt(centreOf(dialog->button));
  EXPECT_EQ(dialog->buttonTaps, 1);
  EXPECT_EQ(belowTaps, 0);
  for (CountingLayer* layer : below) EXPECT_EQ(layer->began, 0);

  dialog->close();
  tick();
  tapAt(Vec2(20, 20));
  EXPECT_EQ(below.front()->began, 1);
}

TEST_F(ModalLayerTest, BackKeyClosesOnlyTheTopDialogAndTheFlagIsNotACount) {
  runScene();
  Listener first, second;
  TestDialog* bottom = TestDialog::create();
  TestDialog* top = TestDialog::create();
  bottom->setOnCloseListener(&first, &Listener::onClose);
  top->setOnCloseListener(&second, &Listener::onClose);
  bottom->show(director()->getRunningScene());
  top->show(director()->getRunningScene());
  tick();

  backKey();
  ASSERT_EQ(second.closed.size(), 1u);
  EXPECT_EQ(second.closed[0], top);
  EXPECT_EQ(second.cancelledSeen, 1);  // closed without a purchase
  EXPECT_TRUE(first.closed.empty());
  EXPECT_NE(bottom->getParent(), nullptr);
  EXPECT_FALSE(ModalLayer::isVisibled());  // one flag for all dialogs
  tick();
  EXPECT_EQ(TestDialog::destroyed, 1);

  backKey();
  EXPECT_EQ(first.closed.size(), 1u);
  tick();
  EXPECT_EQ(TestDialog::destroyed, 2);
}

// The scene goes with its dialog still open: the next scene's back key
// must not find a dialog that is no longer there.
TEST_F(ModalLayerTest, ADialogRemovedWithItsSceneLowersTheFlag) {
  runScene();
  TestDialog* dialog = TestDialog::create();
  dialog->show(director()->getRunningScene());
  tick();
  ASSERT_TRUE(ModalLayer::isVisibled());
  director()->replaceScene(engine::Scene::create());
  tick(1.f / 60, 2);
  EXPECT_FALSE(ModalLayer::isVisibled());
}

TEST_F(ModalLayerTest, DefaultEnterActionDropsTheViewFromTheTopAndNoneShowsItAtOnce) {
  runScene();
  TestDialog* still = TestDialog::create(false);
  TestDialog* entering = TestDialog::create(true);
  EXPECT_EQ(still->view->getPosition(), Vec2(320, 568));
  EXPECT_FLOAT_EQ(entering->view->getPositionY(), ui_test::kDesignHeight);
  still->show(director()->getRunningScene());
  entering->show(director()->getRunningScene());
  tick(0.25f, 2);
  tick();
  EXPECT_NEAR(entering->view->getPositionY(), 568, 0.01);
  EXPECT_EQ(entering->view->getPositionX(), 320);
}

TEST_F(ModalLayerTest, ASetUpWithoutAViewFailsAndFreesTheDialog) {
  EXPECT_EQ(TestDialog::create(false, true), nullptr);
  EXPECT_EQ(TestDialog::destroyed, 1);
}

TEST_F(ModalLayerTest, DialogsClosingInsideTheirOwnCallbacksLiveUntilTheTickEnds) {
  runScene();
  Listener listener;
  struct Case {
    const char* how;
    std::function<void(TestDialog*)> close;
  } cases[] = {
      {"menu call-back", [](TestDialog* d) { ui_test::UiTest::tap(d->button); }},
      {"action call-back",
       [](TestDialog* d) {
         d->runAction(engine::CallFunc::create([d] {
           d->close();
           d->cancelled = 7;  // still a live object
         }));
         ui_test::UiTest::tick();
       }},
      {"back key", [](TestDialog*) { ui_test::UiTest::backKey(); }},
  };
  int destroyedBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TestDialog* dialog = TestDialog::create();
    dialog->setOnCloseListener(&listener, &Listener::onClose);
    dialog->onButton = [](TestDialog* d) {
      d->close();
      d->cancelled = 0;  // touches the dialog after its own close
      d->setTag(9);
    };
    dialog->show(director()->getRunningScene());
    tick();
    c.close(dialog);
    EXPECT_EQ(listener.closed.back(), dialog);
    tick();
    EXPECT_EQ(TestDialog::destroyed, ++destroyedBefore);
  }
}

}  // namespace
