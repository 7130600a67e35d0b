// Read-back of the frame buffer: rows turned top first, channels in red,
// green, blue (alpha) order, for row lengths that fill the wide path's
// steps exactly and ones that leave a few pixels over.
#include <gtest/gtest.h>

#include "platform/engine/frame_readback.h"
#include "tests/platform/engine/render_fixture.h"

namespace {

using engine_test::RenderTest;

class FrameReadbackTest : public RenderTest {};

// A colour of its own for every pixel, with distinct channels.
engine_test::Rgba patternAt(int x, int y) { return {(x * 7 + 1) & 255, (y * 5 + 2) & 255, (x + y * 3) & 255, 255}; }

TEST_F(FrameReadbackTest, RowsComeTopFirstAndChannelsInOrder) {
  // The pattern drawn one pixel at a time by scissored clears.
  constexpr int kRows = 3;
  glEnable(GL_SCISSOR_TEST);
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const engine_test::Rgba c = patternAt(x, y);
      glScissor(x, y, 1, 1);
      glClearColor(c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  glDisable(GL_SCISSOR_TEST);
  for (int width : {kSize, kSize - 1, 16, 5}) {
    for (int channels : {3, 4}) {
      engine::Image image;
      ASSERT_TRUE(engine::readFrameBuffer(width, kRows, channels, &image));
      ASSERT_EQ(image.pixels.size(), static_cast<size_t>(width * kRows * channels));
      int wrong = 0;
      for (int row = 0; row < kRows; ++row) {
        for (int x = 0; x < width; ++x) {
          const engine_test::Rgba want = patternAt(x, kRows - 1 - row);
          const uint8_t* got = &image.pixels[static_cast<size_t>((row * width + x) * channels)];
          wrong += got[0] != want.r || got[1] != want.g || got[2] != want.b || (channels == 4 && got[3] != 255);
        }
      }
      EXPECT_EQ(wrong, 0) << width << " pixels a row, " << channels << " channels";
    }
  }
}

TEST_F(FrameReadbackTest, RefusesSizesAndChannelCountsItCannotGive) {
  engine::Image image;
  image.width = 9;
  EXPECT_FALSE(engine::readFrameBuffer(0, 4, 3, &image));
  EXPECT_FALSE(engine::readFrameBuffer(4, -1, 4, &image));
  EXPECT_FALSE(engine::readFrameBuffer(4, 4, 2, &image));
  EXPECT_EQ(image.width, 9);
}

}  // namespace
