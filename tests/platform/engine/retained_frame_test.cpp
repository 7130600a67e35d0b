// Which quads a frame takes from the kept picture: what stood still long
// enough, in order, never under a live quad drawn before it; anything that
// changes in a kept quad or in the frame's set-up sends the picture away.
// The pixels themselves are compared in the main scene's pixel tests.
#include "platform/engine/retained_frame.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// A 100 x 200 frame buffer showing a 100 x 200 design area (1:1).
FrameSetup setup() {
  FrameSetup s;
  s.viewportWidth = 100;
  s.viewportHeight = 200;
  s.projectionWidth = 100.f;
  s.projectionHeight = 200.f;
  s.clear[3] = 1.f;
  return s;
}

DrawCommand rect(float x, float y, float w, float h, uint64_t serial = 1) {
  DrawCommand c;
  const float corners[4][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
  for (int i = 0; i < 4; ++i) {
    c.quad.corners[i] = QuadVertex{corners[i][0], corners[i][1], 0.f, 0.f, 255, 255, 255, 255};
  }
  c.textureSerial = serial;
  return c;
}

// The background (whole frame buffer) and a small creature moving by one
// unit a frame; frame n of that.
std::vector<DrawCommand> sceneAt(int n) { return {rect(0, 0, 100, 200), rect(10.f + n, 10, 20, 20, 2)}; }

// Plans frames 0 .. count - 1 of the scene, returning the last plan.
RetainedFrame::Plan settle(RetainedFrame* frame, int count) {
  RetainedFrame::Plan plan;
  for (int n = 0; n < count; ++n) plan = frame->plan(sceneAt(n), setup());
  return plan;
}

TEST(RetainedFrameTest, WhatStandsStillIsDrawnOnceAndThenCopied) {
  RetainedFrame frame;
  RetainedFrame::Plan plan = settle(&frame, RetainedFrame::kStillFrames);
  EXPECT_FALSE(plan.usePicture) << "the background has not stood still long enough yet";
  plan = frame.plan(sceneAt(RetainedFrame::kStillFrames), setup());
  EXPECT_TRUE(plan.redraw);
  EXPECT_TRUE(plan.usePicture);
  EXPECT_EQ(plan.kept, (std::vector<uint8_t>{1, 0}));
  plan = frame.plan(sceneAt(RetainedFrame::kStillFrames + 1), setup());
  EXPECT_FALSE(plan.redraw);
  EXPECT_TRUE(plan.usePicture);
  EXPECT_EQ(plan.kept, (std::vector<uint8_t>{1, 0}));
}

TEST(RetainedFrameTest, AChangeToAKeptQuadOrToTheFrameDrawsAfresh) {
  struct Case {
    std::string what;
    void (*change)(DrawCommand* background, FrameSetup* s);
  };
  const Case cases[] = {
      {"colour", [](DrawCommand* b, FrameSetup*) { b->quad.corners[2].r = 254; }},
      {"opacity", [](DrawCommand* b, FrameSetup*) { b->quad.corners[0].a = 128; }},
      {"position", [](DrawCommand* b, FrameSetup*) { b->quad.corners[3].y += 0.25f; }},
      {"texture coordinates", [](DrawCommand* b, FrameSetup*) { b->quad.corners[1].u = 0.5f; }},
      {"another texture", [](DrawCommand* b, FrameSetup*) { b->textureSerial = 9; }},
      {"the texture's sampling", [](DrawCommand* b, FrameSetup*) { b->textureRevision = 1; }},
      {"blend", [](DrawCommand* b, FrameSetup*) { b->blend = BlendFunc::additive(); }},
      {"clip", [](DrawCommand* b, FrameSetup*) { b->clipped = true, b->clip = PixelRect{0, 0, 100, 150}; }},
      {"clear colour", [](DrawCommand*, FrameSetup* s) { s->clear[0] = 0.5f; }},
      {"frame buffer size", [](DrawCommand*, FrameSetup* s) { s->viewportWidth = 200; }},
  };
  for (const Case& c : cases) {
    RetainedFrame frame;
    settle(&frame, RetainedFrame::kStillFrames + 2);
    std::vector<DrawCommand> commands = sceneAt(RetainedFrame::kStillFrames + 2);
    FrameSetup s = setup();
    c.change(&commands[0], &s);
    RetainedFrame::Plan plan = frame.plan(commands, s);
    EXPECT_FALSE(plan.usePicture && !plan.redraw) << c.what << ": the old picture was used";
    EXPECT_EQ(plan.kept[0], 0) << c.what << ": the changed quad came from a picture";
  }
}

TEST(RetainedFrameTest, QuadsThatCameToStandStillLaterJoinThePicture) {
  // The creature stops at frame 10 and stands; its footprint is then drawn
  // into the picture (only there), and later frames copy it too.
  RetainedFrame frame;
  RetainedFrame::Plan plan;
  int joinedAt = -1;
  for (int n = 0; n < 4 * RetainedFrame::kStillFrames && joinedAt < 0; ++n) {
    plan = frame.plan(sceneAt(std::min(n, 10)), setup());
    if (plan.usePicture && plan.kept[1]) joinedAt = n;
  }
  ASSERT_GE(joinedAt, 10 + RetainedFrame::kStillFrames) << "the creature was kept before it stood still long enough";
  EXPECT_LE(joinedAt, 10 + 2 * RetainedFrame::kStillFrames) << "the creature stayed live";
  EXPECT_TRUE(plan.redraw);
  EXPECT_EQ(plan.repaint, (std::vector<PixelRect>{PixelRect{20, 10, 40, 30}}));
  plan = frame.plan(sceneAt(10), setup());
  EXPECT_FALSE(plan.redraw);
  EXPECT_EQ(plan.kept, (std::vector<uint8_t>{1, 1}));
}

TEST(RetainedFrameTest, AStillQuadOverAMovingOneStaysLive) {
  // A label over the background, and the creature walking under the label
  // (drawn before it) or beside it.
  auto scene = [](float creatureX, int n) {
    std::vector<DrawCommand> s = {rect(0, 0, 100, 200), rect(creatureX + 0.01f * static_cast<float>(n), 10, 20, 20, 2),
                                  rect(50, 10, 40, 10, 3)};
    return s;
  };
  RetainedFrame frame;
  RetainedFrame::Plan plan;
  for (int n = 0; n <= RetainedFrame::kStillFrames; ++n) plan = frame.plan(scene(0, n), setup());
  EXPECT_EQ(plan.kept, (std::vector<uint8_t>{1, 0, 1})) << "apart from the creature, the label can come first";
  plan = frame.plan(scene(45, RetainedFrame::kStillFrames + 1), setup());
  EXPECT_TRUE(plan.redraw) << "the label in the picture would be drawn under the creature";
  EXPECT_EQ(plan.kept, (std::vector<uint8_t>{1, 0, 0}));
}

TEST(RetainedFrameTest, APictureThatChangedIsDrawnAgainWhereItChanged) {
  // Kept: the background, two creatures and the upper half's panel.
  const DrawCommand background = rect(0, 0, 100, 200), first = rect(10, 10, 10, 10, 2),
                    second = rect(60, 150, 10, 10, 3), panel = rect(0, 100, 100, 100, 4);
  struct Case {
    std::string what;
    std::vector<DrawCommand> frame;
    std::vector<uint8_t> kept;
    std::vector<PixelRect> repaint;  // empty: the whole picture
  };
  const Case cases[] = {
      {"a creature walks off",
       {background, rect(30, 40, 10, 10, 2), second, panel},
       {1, 0, 1, 1},
       {PixelRect{10, 10, 20, 20}}},
      {"a creature vanishes", {background, second, panel}, {1, 1, 1}, {PixelRect{10, 10, 20, 20}}},
      {"both vanish", {background, panel}, {1, 1}, {PixelRect{10, 10, 20, 20}, PixelRect{60, 150, 70, 160}}},
      {"half the frame changes", {background, first, second}, {1, 1, 1}, {}},
  };
  for (const Case& c : cases) {
    RetainedFrame frame;
    for (int n = 0; n <= RetainedFrame::kStillFrames; ++n) frame.plan({background, first, second, panel}, setup());
    RetainedFrame::Plan plan = frame.plan(c.frame, setup());
    EXPECT_TRUE(plan.redraw) << c.what;
    EXPECT_EQ(plan.kept, c.kept) << c.what;
    EXPECT_EQ(plan.repaint, c.repaint) << c.what;
  }
  // A kept quad that touches no pixel goes: the picture stays as it is.
  const DrawCommand offFrame = rect(-50, -50, 10, 10, 5);
  RetainedFrame frame;
  for (int n = 0; n <= RetainedFrame::kStillFrames; ++n) frame.plan({background, offFrame, first}, setup());
  RetainedFrame::Plan plan = frame.plan({background, first, rect(30, 40, 10, 10, 2)}, setup());
  EXPECT_FALSE(plan.redraw);
  EXPECT_EQ(plan.kept, (std::vector<uint8_t>{1, 1, 0}));
  // A picture whose texture went away is drawn whole.
  frame.dropPicture();
  plan = frame.plan({background, rect(30, 40, 10, 10, 2)}, setup());
  EXPECT_TRUE(plan.redraw);
  EXPECT_TRUE(plan.repaint.empty());
}

TEST(RetainedFrameTest, RenderTargetsAndSmallStillPartsAreNotKept) {
  RetainedFrame frame;
  RetainedFrame::Plan plan;
  for (int n = 0; n <= RetainedFrame::kStillFrames; ++n) {
    std::vector<DrawCommand> commands = sceneAt(n);
    commands[0].textureIsTarget = true;
    commands.push_back(rect(80, 180, 10, 10, 4));  // still, but a sliver of the frame
    plan = frame.plan(commands, setup());
  }
  EXPECT_FALSE(plan.usePicture);
}

TEST(RetainedFrameTest, FootprintsOfQuadsThatMeetDoNotOverlap) {
  // Twice the design size in pixels: edges at 40.5 design units fall on
  // the pixel edge 81.
  FrameSetup s = setup();
  s.viewportWidth = 200;
  s.viewportHeight = 400;
  const PixelRect below = commandFootprint(rect(0, 0, 100, 40.5f), s);
  const PixelRect above = commandFootprint(rect(0, 40.5f, 100, 50), s);
  EXPECT_EQ(below, (PixelRect{0, 0, 200, 81}));
  EXPECT_EQ(above, (PixelRect{0, 81, 200, 181}));
  EXPECT_FALSE(below.overlaps(above));
  // A clip cuts the footprint; a quad off the frame buffer touches nothing.
  DrawCommand clipped = rect(0, 0, 100, 200);
  clipped.clipped = true;
  clipped.clip = PixelRect{10, 20, 30, 40};
  EXPECT_EQ(commandFootprint(clipped, s), (PixelRect{10, 20, 30, 40}));
  EXPECT_TRUE(commandFootprint(rect(-500, -500, 10, 10), s).empty());
}

}  // namespace
}  // namespace engine
