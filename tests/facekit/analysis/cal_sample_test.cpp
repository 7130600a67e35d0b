// Samplers and conversions of the cal_ library against hand-worked cases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "facekit/analysis/cal/cal.h"

namespace {

// A grey image as an RGB24 image with the same value in every channel.
std::vector<unsigned char> greyAsRgb(const std::vector<unsigned char>& grey) {
  std::vector<unsigned char> rgb;
  for (unsigned char v : grey) rgb.insert(rgb.end(), {v, v, v});
  return rgb;
}

// One sampling case on a grey image; expected applies to each channel, since all three carry the
// same value.
struct RgbCase {
  const char* name;
  int width, height;
  std::vector<unsigned char> grey;
  float x, y;
  int expected;
};

TEST(CalSample, EightBitBilinearHandCases) {
  // The expected values sit just below the exact ones because the 8-bit steps round down: half way
  // between 0 and 200 reads 99. Off the image the cell is held but the fraction is kept, so x =
  // 5.25 reads a quarter of the way across (49) and x = -0.25 three quarters (149).
  const std::vector<unsigned char> ramp = {0, 200, 0, 200};  // 2 x 2, columns 0 and 200
  const RgbCase cases[] = {
      {"uniform 255 reads 253", 2, 2, {255, 255, 255, 255}, 0.3f, 0.6f, 253},
      {"uniform 128 reads 127", 2, 2, {128, 128, 128, 128}, 0.5f, 0.5f, 127},
      {"half way across", 2, 2, ramp, 0.5f, 0.0f, 99},
      {"last column minus a half uses cell 0", 2, 2, ramp, 1.5f, 0.0f, 99},
      {"past the edge keeps the outer cell", 2, 2, ramp, 5.25f, 0.0f, 49},
      {"negative coordinate", 2, 2, ramp, -0.25f, 0.0f, 149},
      {"one pixel wide reads its column", 1, 2, {0, 200}, 0.7f, 0.5f, 99},
      {"one pixel", 1, 1, {255}, 0.7f, 0.2f, 253},
  };
  for (const RgbCase& c : cases) {
    const std::vector<unsigned char> img = greyAsRgb(c.grey);
    // No case expects 1, so an output that was never written fails.
    unsigned char out[3] = {1, 1, 1};
    cal_getInterpoRGB(img.data(), c.x, c.y, c.width, c.height, out);
    EXPECT_EQ(out[0], c.expected) << c.name;
    EXPECT_EQ(out[2], c.expected) << c.name;
  }
}

TEST(CalSample, EightBitSamplersKeepChannelsApart) {
  const std::vector<unsigned char> img = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};  // 2 x 2
  unsigned char out[3];
  cal_getInterpoRGB(img.data(), 0.4f, 0.4f, 2, 2, out);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[1], 19);
  EXPECT_EQ(out[2], 29);

  const std::vector<uint32_t> packed(4, 0x04030201u);
  // Every byte loses one to rounding, the top one included, and no byte borrows from its
  // neighbour.
  EXPECT_EQ(cal_getInterpoUI(packed.data(), 0.4f, 0.4f, 2, 2), 0x03020100u);
  const uint32_t column[2] = {0x000000FFu, 0x000000FFu};
  EXPECT_EQ(cal_getInterpoUI(column, 0.9f, 0.5f, 1, 2), 0x000000FDu);  // one pixel wide
}

TEST(CalSample, FloatAndSixteenthBilinear) {
  const unsigned char img[4] = {0, 100, 200, 255};  // 2 x 2
  // The float sampler has no rounding loss: (0 + 100 + 200 + 255) / 4 is exactly 138.75. Past the
  // edge it returns the edge pixel itself, unlike the 8-bit sampler, which keeps the fraction.
  EXPECT_FLOAT_EQ(cal_interpo(img, 0.5f, 0.5f, 2, 2), 138.75f);
  EXPECT_FLOAT_EQ(cal_interpo(img, 1.5f, 0.0f, 2, 2), 100.0f);  // past the edge
  EXPECT_FLOAT_EQ(cal_interpo(img, -3.0f, 0.0f, 2, 2), 0.0f);
  EXPECT_FLOAT_EQ(cal_interpo(img, 0.25f, 0.0f, 1, 1), 0.0f);   // one pixel

  // Coordinates are in sixteenths of a pixel, so 8 is half way: 50 between 0 and 100 across, 100
  // between 0 and 200 down.
  EXPECT_EQ(ccal_interpo4(img, 8, 0, 2, 2), 50);
  EXPECT_EQ(ccal_interpo4(img, 0, 8, 2, 2), 100);
  EXPECT_EQ(ccal_interpo4(img, 16 * 5, 0, 2, 2), 100);                    // past the edge
  // As an unsigned number -16 is huge, so it lands on the right edge (100) and not on column 0.
  EXPECT_EQ(ccal_interpo4(img, static_cast<unsigned>(-16), 0, 2, 2), 100);  // "negative"
  EXPECT_EQ(ccal_interpo4(img, 8, 8, 1, 1), 0);
}

TEST(CalConvert, HalvingAndGrey) {
  // Each 2 x 2 block is summed and divided by 4 with the fraction dropped: 8 + 8 + 8 + 9 = 33
  // gives 8.
  const unsigned char square[16] = {0, 4, 8, 8, 4, 4, 8, 9, 1, 1, 2, 2, 1, 2, 2, 3};
  unsigned char half[4];
  cal_halfImage(square, half, 4);
  EXPECT_EQ(half[0], 3);
  EXPECT_EQ(half[1], 8);
  EXPECT_EQ(half[2], 1);
  EXPECT_EQ(half[3], 2);
  unsigned char quarter[1], copy[16];
  // The first argument is the number of halvings: 2 takes the 4 x 4 image to one pixel, and 0
  // copies it.
  ASSERT_EQ(SrkImgScl82(2, square, quarter, 4), 0);
  EXPECT_EQ(quarter[0], (3 + 8 + 1 + 2) >> 2);
  ASSERT_EQ(SrkImgScl82(0, square, copy, 4), 0);
  EXPECT_EQ(0, std::memcmp(copy, square, 16));

  // 3 x 3 RGB: the odd column and row are dropped, in place.
  std::vector<unsigned char> rgb(27);
  for (int i = 0; i < 27; ++i) rgb[i] = static_cast<unsigned char>(i * 9);
  cal_halfImage3(rgb.data(), rgb.data(), 3, 3);
  EXPECT_EQ(rgb[0], (0 + 27 + 81 + 108) >> 2);
  EXPECT_EQ(rgb[2], (18 + 45 + 99 + 126) >> 2);

  // Each byte position holds a 4 in just one of the four words, so every byte must average to 1
  // without spilling into the next.
  const uint32_t words[4] = {0x00000004u, 0x00000400u, 0x00040000u, 0x04000000u};
  uint32_t halfWord;
  cal_halfImage_ui(words, &halfWord, 2);
  EXPECT_EQ(halfWord, 0x01010101u);

  // The lowest byte weighs as red (76), the next as green (150) and the third as blue (27).
  const uint32_t primaries[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  unsigned char grey[3];
  cal_img_ui2y(primaries, grey, 3);
  EXPECT_EQ(grey[0], 76);
  EXPECT_EQ(grey[1], 150);
  EXPECT_EQ(grey[2], 27);
}

TEST(CalConvert, LevelsAndRanking) {
  unsigned char cut[3] = {50, 100, 255};
  // The level itself is cut too: 100 becomes 0. Level 255 is a special case that leaves the image
  // alone.
  cal_levelcut_image(100, cut, 3);
  EXPECT_EQ(cut[0], 0);
  EXPECT_EQ(cut[1], 0);
  EXPECT_EQ(cut[2], 255);
  unsigned char same[2] = {7, 9};
  cal_levelcut_image(255, same, 2);
  EXPECT_EQ(same[0], 7);

  // A flat image has no range to divide by and must come out as 0.
  unsigned char flat[3] = {40, 40, 40};
  NrmImg8(flat, 3);
  EXPECT_EQ(flat[0], 0);
  // The range 10..60 is spread over 0..255, so 20 becomes 10 * 255 / 50 = 51.
  unsigned char stretch[3] = {10, 20, 60};
  NrmImg8(stretch, 3);
  EXPECT_EQ(stretch[0], 0);
  EXPECT_EQ(stretch[1], 51);
  EXPECT_EQ(stretch[2], 255);

  // The list is kept in falling order. The 4 goes in behind the 5, id 1 moves down a place and id
  // 2 drops off the end.
  float values[3] = {5, 3, 3};
  int ids[3] = {0, 1, 2};
  cal_get_max(3, values, 3.0f, ids, 9);
  EXPECT_EQ(ids[2], 2);  // an equal value does not enter
  cal_get_max(3, values, 4.0f, ids, 7);
  EXPECT_FLOAT_EQ(values[1], 4.0f);
  EXPECT_EQ(ids[1], 7);
  EXPECT_EQ(ids[2], 1);

  unsigned char a[2] = {3, 9}, b[2] = {5, 1};
  // The larger pixel of each pair is written into the second image.
  cal_merge_image(a, b, 2);
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(b[1], 9);
}

TEST(CalRandom, RepeatsAfterSeeding) {
  cal_srand(55);
  const long first = cal_rand();
  const float unit = cal_frand0p(), signedUnit = cal_frandmp();
  // After reseeding, the calls must come in the same order as before, since the check compares a
  // whole sequence and not single values.
  cal_srand(55);
  EXPECT_EQ(cal_rand(), first);
  EXPECT_FLOAT_EQ(cal_frand0p(), unit);
  EXPECT_FLOAT_EQ(cal_frandmp(), signedUnit);
  EXPECT_GE(unit, 0.0f);
  EXPECT_LE(unit, 1.0f);
  EXPECT_GE(signedUnit, -1.0f);
  EXPECT_LE(signedUnit, 1.0f);
}

}  // namespace
