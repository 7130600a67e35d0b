/*
 * Exercises the node tree without reading back pixels: transforms and space conversion, draw
 * order, opacity, lifecycle, tags and refused additions, then the matrix product beneath them.
 * Most trees are built off the stage and queried directly or visited with a null renderer; the
 * lifecycle test puts its nodes in a running scene and moves time with ticks. Logging nodes write
 * into the fixture's log, so the order of events is compared as a list of strings.
 */
#include "platform/engine/node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "lifecycle_log.h"
#include "platform/android/log.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/layer.h"
#include "platform/engine/scene.h"

namespace {

using engine::Mat4;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine_test::EngineTest;

using LoggingNode = engine_test::Logged<Node>;

// The log outlives the nodes, which go when the fixture ends the director.
class NodeTest : public EngineTest {
 protected:
  std::vector<std::string> log;
};

// Each failure message also prints the other coordinate, so one failed line shows the whole point.
void expectNear(const Vec2& got, const Vec2& want) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << "y " << got.y;
  EXPECT_NEAR(got.y, want.y, 1e-3) << "x " << got.x;
}

TEST_F(NodeTest, TransformsPlaceTheAnchorAndTurnClockwise) {
  struct Case {
    const char* what;
    Vec2 anchor;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Vec2 local;  // a point of the node
    Vec2 parent;  // where it lands in the parent
  };
  // Node of size 100 x 50 at (200, 300).
  const Case cases[] = {
      {"corner anchor", {0, 0}, 1, 1, 0, false, {0, 0}, {200, 300}},
      {"centre anchor", {0.5f, 0.5f}, 1, 1, 0, false, {50, 25}, {200, 300}},
      {"centre anchor, corner", {0.5f, 0.5f}, 1, 1, 0, false, {0, 0}, {150, 275}},
      {"scale x and y about the anchor", {0.5f, 0.5f}, 2, 3, 0, false, {0, 0}, {100, 225}},
      {"90 clockwise: +x goes down", {0, 0}, 1, 1, 90, false, {10, 0}, {200, 290}},
      {"90 clockwise: +y goes right", {0, 0}, 1, 1, 90, false, {0, 10}, {210, 300}},
      {"rotation about the centre", {0.5f, 0.5f}, 1, 1, 180, false, {0, 0}, {250, 325}},
      {"layer: position is the lower-left corner", {0.5f, 0.5f}, 1, 1, 0, true, {0, 0}, {200, 300}},
      {"layer turns about its anchor", {0.5f, 0.5f}, 1, 1, 180, true, {0, 0}, {300, 350}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setPosition(200, 300);
    node->setAnchorPoint(c.anchor);
    node->setScaleX(c.scaleX);
    node->setScaleY(c.scaleY);
    node->setRotation(c.rotation);
    node->ignoreAnchorPointForPosition(c.ignoreAnchor);
    // Traced for the scaled case: the anchor lies (50, 25) from the corner, scaling by 2 and 3
    // makes that (100, 75), and the corner lands at (200 - 100, 300 - 75) = (100, 225). When the
    // anchor is ignored for position, the centre sits at (250, 325), so half a turn takes the
    // corner to (300, 350).
    expectNear(node->nodeToParentTransform().transformPoint(c.local), c.parent);
  }
}

TEST_F(NodeTest, SpaceConversionAndBoundingBoxFollowTheParents) {
  Node* parent = Node::create();
  parent->setPosition(100, 100);
  parent->setScale(2.f);
  Node* child = Node::create();
  child->setContentSize(Size(10, 20));
  child->setAnchorPoint(Vec2(0.5f, 0.5f));
  child->setPosition(30, 40);
  parent->addChild(child);

  // The child's corner is at (30 - 5, 40 - 10) = (25, 30) in the parent, which doubles and shifts
  // to (150, 160) in the world. The AR variants measure from the anchor instead, at (30, 40) in
  // the parent and (160, 180) in the world.
  expectNear(child->convertToWorldSpace(Vec2(0, 0)), Vec2(100 + 2 * 25, 100 + 2 * 30));
  expectNear(child->convertToNodeSpace(Vec2(150, 160)), Vec2(0, 0));
  expectNear(child->convertToNodeSpaceAR(Vec2(160, 180)), Vec2(0, 0));
  expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(160, 180));
  Rect box = child->boundingBox();
  // The box is in the parent's units, so the parent's own scale of 2 does not appear in it.
  EXPECT_EQ(box, Rect(25, 30, 10, 20));

  // A quarter turn about the centre (30, 40) swaps the sides to 20 x 10, which puts the lower-left
  // corner at (20, 35).
  child->setRotation(90);
  box = child->boundingBox();
  EXPECT_NEAR(box.origin.x, 20, 1e-4);
  EXPECT_NEAR(box.origin.y, 35, 1e-4);
  EXPECT_NEAR(box.size.width, 20, 1e-4);
  EXPECT_NEAR(box.size.height, 10, 1e-4);
}

TEST_F(NodeTest, ChildrenDrawByZOrderKeepingInsertionOrderAmongEquals) {
  Node* root = LoggingNode::create("root", &log);
  root->addChild(LoggingNode::create("a0", &log), 0);
  root->addChild(LoggingNode::create("b-1", &log), -1);
  root->addChild(LoggingNode::create("c1", &log), 1);
  root->addChild(LoggingNode::create("d0", &log), 0);
  root->addChild(LoggingNode::create("e-1", &log), -1);
  Node* hidden = LoggingNode::create("hidden", &log);
  hidden->addChild(LoggingNode::create("under-hidden", &log));
  hidden->setVisible(false);
  root->addChild(hidden, 0);

  // The null renderer is fine because the logging draw() never uses it. Children below zero come
  // before their parent's own draw and the others after it; a hidden node takes its whole subtree
  // out.
  root->visit(nullptr, Mat4::identity(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"draw b-1", "draw e-1", "draw root", "draw a0",
                                           "draw d0", "draw c1"}));

  log.clear();
  // Indices refer to the sorted list b-1, e-1, a0, d0, hidden, c1, so 2 is a0 and 0 is b-1, not
  // the order in which they were added.
  Node* a0 = root->getChildren()[2];
  root->reorderChild(a0, 0);  // same z: stays where it is
  root->reorderChild(root->getChildren()[0], 0);  // b-1 moves behind the zeros
  root->visit(nullptr, Mat4::identity(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"draw e-1", "draw root", "draw a0", "draw d0",
                                           "draw b-1", "draw c1"}));
}

TEST_F(NodeTest, VisitComposesCachedTransformsAndRecomposesAfterAChange) {
  Node* root = Node::create();
  Node* child = Node::create();
  Node* grandchild = Node::create();
  root->addChild(child);
  child->addChild(grandchild);
  child->setPosition(10, 0);
  grandchild->setPosition(0, 5);
  root->visit(nullptr, Mat4::identity(), 0);
  expectNear(grandchild->getVisitTransform().transformPoint(Vec2()), Vec2(10, 5));

  // Only the root moves, yet the grandchild's cached transform must change: a change has to reach
  // every level below it.
  root->setPosition(100, 100);
  root->visit(nullptr, Mat4::identity(), 0);
  expectNear(grandchild->getVisitTransform().transformPoint(Vec2()), Vec2(110, 105));

  // Moved while hidden: the subtree is recomposed when it shows again.
  child->setVisible(false);
  root->setPosition(0, 0);
  // This visit skips the hidden child, leaving its subtree with transforms from the old root
  // position. The root does not move again before the next visit, so the child must still be
  // recomposed then.
  root->visit(nullptr, Mat4::identity(), 0);
  child->setVisible(true);
  root->visit(nullptr, Mat4::identity(), 0);
  expectNear(grandchild->getVisitTransform().transformPoint(Vec2()), Vec2(10, 5));
}

TEST_F(NodeTest, OpacityCascadesExceptBelowColourLayers) {
  Node* parent = Node::create();
  Node* child = Node::create();
  parent->addChild(child);
  child->setOpacity(128);
  parent->setOpacity(128);
  // Integer arithmetic: 16384 / 255 gives 64. The product shows only in the displayed value; the
  // child's own opacity stays 128.
  EXPECT_EQ(child->getDisplayedOpacity(), 128 * 128 / 255);
  EXPECT_EQ(child->getOpacity(), 128);

  // The layer takes its opacity from the colour's alpha, 144, and does not pass it on, so a dialog
  // placed on a dimming layer stays fully opaque.
  engine::LayerColor* dim = engine::LayerColor::create(engine::Color4B(0, 0, 0, 144));
  Node* dialog = Node::create();
  dim->addChild(dialog);
  EXPECT_EQ(dim->getDisplayedOpacity(), 144);
  EXPECT_EQ(dialog->getDisplayedOpacity(), 255);
}

TEST_F(NodeTest, LifecycleRunsOnTheStageAndRemovalChoosesCleanUp) {
  engine::Scene* scene = runScene();
  Node* parent = LoggingNode::create("parent", &log);
  Node* child = LoggingNode::create("child", &log);
  parent->addChild(child);
  parent->retain();  // ticks drain the pool
  EXPECT_TRUE(log.empty()) << "nothing enters off the stage";

  // An action started off the stage waits for the entry.
  child->runAction(engine::MoveBy::create(1.f, Vec2(100, 0)));
  tick(0.5f);
  EXPECT_EQ(child->getPositionX(), 0.f);

  scene->addChild(parent);
  // The scene holds the parent from here on, so the reference taken to survive the ticks is given
  // back.
  parent->release();
  // The logging node calls the base first on entry and logs afterwards, so a child's line precedes
  // its parent's.
  EXPECT_EQ(log, (std::vector<std::string>{"enter child", "enter parent", "finish child",
                                           "finish parent"}));
  tick(0.5f);
  // Half of the one-second move covers 50 of 100 units. The half second ticked off the stage was
  // not counted.
  EXPECT_FLOAT_EQ(child->getPositionX(), 50.f);

  // Without clean-up the action is kept, paused; it resumes on re-entry.
  log.clear();
  // Removal drops the parent's reference, so the test needs its own to add the child again later.
  child->retain();
  parent->removeChild(child, false);
  EXPECT_EQ(log, std::vector<std::string>{"exit child"});
  tick(0.25f);
  EXPECT_FLOAT_EQ(child->getPositionX(), 50.f);
  EXPECT_EQ(child->getNumberOfRunningActions(), 1u);
  parent->addChild(child);
  tick(0.25f);
  // The action goes on from where it was paused: 0.5 s before the removal plus 0.25 s now gives
  // 75, and the quarter second spent off the stage is left out.
  EXPECT_FLOAT_EQ(child->getPositionX(), 75.f);

  // With clean-up it is gone for good.
  parent->removeChild(child, true);
  EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
  parent->addChild(child);
  tick(0.25f);
  // Still 75 after another quarter second on the stage, so re-entry did not bring the action back.
  EXPECT_FLOAT_EQ(child->getPositionX(), 75.f);
  child->release();
}

TEST_F(NodeTest, TagsFindChildrenAndRemoveThem) {
  Node* root = Node::create();
  Node* a = Node::create();
  root->addChild(a, 0, 2000);
  root->addChild(Node::create(), 0, 2001);
  EXPECT_EQ(root->getChildByTag(2000), a);
  EXPECT_EQ(root->getChildByTag(7), nullptr);
  EXPECT_EQ(root->getChildByTag(Node::kInvalidTag), nullptr);
  root->removeChildByTag(2000);
  EXPECT_EQ(root->getChildByTag(2000), nullptr);
  EXPECT_EQ(root->getChildrenCount(), 1u);
  root->removeAllChildren();
  EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, AddingAChildThatCannotBeAddedIsRefused) {
  // The three refused calls below are expected, so logging is silenced around them and turned on
  // again before the checks.
  android_log_set_quiet(1);
  Node* a = Node::create();
  Node* b = Node::create();
  a->addChild(b);
  b->addChild(nullptr);
  b->addChild(b);
  Node::create()->addChild(b);  // b has a parent already
  android_log_set_quiet(0);
  EXPECT_EQ(b->getParent(), a);
  EXPECT_EQ(b->getChildrenCount(), 0u);
  // One reference is from creation, still held as no tick has drained the pool, and one is from
  // `a`. A refused addition that had retained the node would make it 3.
  EXPECT_EQ(b->getReferenceCount(), 2u);
}

}  // namespace

namespace {

// The 2D shortcut of the product must agree with the full 4 x 4 product.
TEST(Mat4, AffineProductMatchesTheFullProduct) {
  engine::Mat4 a = engine::Mat4::affine(0.8f, -0.6f, 0.6f, 0.8f, 10, 20);
  engine::Mat4 b = engine::Mat4::affine(2, 0.5f, -1, 3, -4, 7);
  engine::Mat4 general = b;
  // Element 10 scales z only, so it forces the long path without changing the x and y results
  // compared below.
  general.m[10] = 2.f;  // not affine: takes the full product
  engine::Mat4 fast = a * b;
  engine::Mat4 full = a * general;
  // These are the entries a 2D transform uses: the 2 x 2 linear part and the translation in 12 and
  // 13.
  for (int i : {0, 1, 4, 5, 12, 13}) EXPECT_NEAR(fast.m[i], full.m[i], 1e-5f) << i;
  engine::Vec2 p = fast.transformPoint(engine::Vec2(3, -2));
  // Fixes the order of the product: a * b applies b first and then a.
  engine::Vec2 q = a.transformPoint(b.transformPoint(engine::Vec2(3, -2)));
  EXPECT_NEAR(p.x, q.x, 1e-4f);
  EXPECT_NEAR(p.y, q.y, 1e-4f);
  engine::Vec2 back = fast.inverseAffine().transformPoint(p);
  EXPECT_NEAR(back.x, 3, 1e-4f);
  EXPECT_NEAR(back.y, -2, 1e-4f);
}

}  // namespace
