// The playback side's file readers by table: PNG colour types, TGA types
// with run-length packets, the beard point files; and the renderer grid.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <lodepng.h>
#include <random>
#include <string>
#include <vector>

#include "facekit/playback/hige.h"
#include "facekit/playback/hige_files.h"
#include "facekit/playback/matrix.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/render_grid.h"
#include "facekit/playback/texture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a reader called next sees every byte. Opening truncates, so a path can be reused for a
// shorter file, as the TGA table does.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 1 x 2 PNG of the colour type, no automatic conversion: its top row
// holds 10 + channel, its bottom row 200 + channel.
std::string png1x2(const std::string& dir, LodePNGColorType type) {
  // Palette falls into the last arm with 4 channels, because its pixels are handed to the encoder
  // as RGBA.
  const int channels = type == LCT_GREY ? 1 : type == LCT_GREY_ALPHA ? 2 : type == LCT_RGB ? 3 : 4;
  std::vector<unsigned char> px;
  for (int row = 0; row < 2; ++row)
    for (int c = 0; c < channels; ++c) px.push_back(uint8_t((row == 0 ? 10 : 200) + c));
  lodepng::State state;
  // Left on, this setting lets the encoder store such a small picture in a cheaper colour type,
  // and the case would then test another type than it names.
  state.encoder.auto_convert = 0;
  // The raw type describes px, the PNG type what goes into the file; they differ only for the
  // palette, where the encoder turns RGBA pixels into indices.
  state.info_raw.colortype = type == LCT_PALETTE ? LCT_RGBA : type;
  state.info_png.color.colortype = type;
  if (type == LCT_PALETTE) {
    // The two entries have to equal the two pixels pushed above, 10 to 13 and 200 to 203, as the
    // encoder can only store colours that the palette holds.
    lodepng_palette_add(&state.info_png.color, 10, 11, 12, 13);
    lodepng_palette_add(&state.info_png.color, 200, 201, 202, 203);
  }
  std::vector<unsigned char> png;
  EXPECT_EQ(lodepng::encode(png, px, 1, 2, state), 0u);
  const std::string path = dir + "type" + std::to_string(int(type)) + ".png";
  writeBytes(path, png);
  return path;
}

TEST(PlaybackImages, PngColourTypesWithRowsBottomUp) {
  testing_support::TempDir dir;
  struct Case {
    LodePNGColorType type;
    bool read;
    int bits;
    GLenum format;
  } cases[] = {
      {LCT_GREY, true, 8, GL_LUMINANCE}, {LCT_RGB, true, 24, GL_RGB}, {LCT_RGBA, true, 32, GL_RGBA},
      {LCT_PALETTE, false, 0, 0}, {LCT_GREY_ALPHA, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Zeroed for each case, so the null check below shows that a refused file left no pixels, and
    // nothing needs releasing before the next case.
    vleImage image{};
    ASSERT_EQ(readImageFile(png1x2(dir.path(), c.type).c_str(), &image), c.read ? 1 : 0) << "type " << c.type;
    if (!c.read) {
      EXPECT_EQ(image.pixels, nullptr);
      continue;
    }
    EXPECT_EQ(image.bitsPerPixel, c.bits);
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 2);
    // The PNG's top row comes last in memory.
    EXPECT_EQ(image.pixels[0], 200);
    // At width 1 the bytes per pixel are also the distance between rows: for RGB this is
    // pixels[3], so the rows are expected without padding to four bytes.
    EXPECT_EQ(image.pixels[c.bits / 8], 10);
    releaseImage(&image);
  }
}

TEST(PlaybackImages, PathsWithoutAnExtensionOrWithAnUpperCaseTgaAreNotTga) {
  testing_support::TempDir dir;
  // An 18-byte header for type 3 (grey), 1 x 1 at 8 bits, then the single pixel 77. Both files get
  // the same bytes, so the name alone decides which one is read.
  const std::vector<unsigned char> tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 77};
  writeBytes(dir.path() + "a.tga", tga);
  writeBytes(dir.path() + "a.TGA", tga);
  vleImage image{};
  EXPECT_EQ(readImageFile((dir.path() + "a.tga").c_str(), &image), 1);
  releaseImage(&image);
  EXPECT_EQ(readImageFile((dir.path() + "a.TGA").c_str(), &image), 0);
  EXPECT_EQ(readImageFile("x", &image), 0);
  EXPECT_EQ(readImageFile(".tga", &image), 0);
  EXPECT_EQ(readImageFile((dir.path() + "nodot").c_str(), &image), 0);
}

// Builds the 18 header bytes with width and height low byte first: 5000 becomes 136, 19, since 19
// * 256 + 136 = 5000.
std::vector<unsigned char> tgaHeader(int type, int w, int h, int bits, int idLength = 0) {
  std::vector<unsigned char> b = {uint8_t(idLength), 0, uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), uint8_t(bits), 0};
  // The filler differs from the pixel values in the table, so a reader that failed to skip this
  // field would return 238 where 9 is expected.
  for (int k = 0; k < idLength; ++k) b.push_back(0xEE);
  return b;
}

std::vector<unsigned char> operator+(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// In the run-length types a packet byte of 128 or more repeats the next pixel (byte - 127) times,
// and a lower one is followed by byte + 1 literal pixels. So 130 gives 3 and 2 gives 3, filling
// the 6 x 1 picture, and 129 gives 2.
TEST(PlaybackImages, TgaTypesAndRunLengthPackets) {
  testing_support::TempDir dir;
  // The refused cases disagree with their own header or ask for too much: 2 x 2 at 24 bits needs
  // 12 bytes and gets 3, a run of 3 overruns 2 pixels, and 65535 x 65535 x 4 is 17179344900 bytes,
  // which 32 bits cannot hold.
  struct Case {
    const char* name;
    std::vector<unsigned char> file;
    bool read;
    std::vector<unsigned char> pixels;  // as read, stored row order
  } cases[] = {
      {"colour 24, blue-green-red swapped", tgaHeader(2, 2, 1, 24) + std::vector<unsigned char>{1, 2, 3, 4, 5, 6},
       true, {3, 2, 1, 6, 5, 4}},
      {"colour 32", tgaHeader(2, 1, 1, 32) + std::vector<unsigned char>{1, 2, 3, 4}, true, {3, 2, 1, 4}},
      {"identification field skipped", tgaHeader(3, 2, 1, 8, 5) + std::vector<unsigned char>{9, 8}, true, {9, 8}},
      {"grey keeps its stored rows", tgaHeader(3, 1, 2, 8) + std::vector<unsigned char>{1, 2}, true, {1, 2}},
      {"run 130 repeats 3 times, raw 2 is 3 pixels",
       tgaHeader(10, 6, 1, 24) + std::vector<unsigned char>{130, 1, 2, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       true, {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
      {"grey run-length", tgaHeader(11, 4, 1, 8) + std::vector<unsigned char>{129, 7, 1, 8, 9}, true, {7, 7, 8, 9}},
      {"run past the last pixel", tgaHeader(11, 2, 1, 8) + std::vector<unsigned char>{130, 7}, false, {}},
      {"raw packet past the last pixel", tgaHeader(10, 2, 1, 24) + std::vector<unsigned char>{2, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       false, {}},
      {"short pixels", tgaHeader(2, 2, 2, 24) + std::vector<unsigned char>{1, 2, 3}, false, {}},
      {"short header", std::vector<unsigned char>{0, 0, 2, 0, 0}, false, {}},
      {"zero width", tgaHeader(2, 0, 1, 24), false, {}},
      {"colour-mapped type 1", tgaHeader(1, 1, 1, 8) + std::vector<unsigned char>{0}, false, {}},
      {"16-bit colour", tgaHeader(2, 1, 1, 16) + std::vector<unsigned char>{0, 0}, false, {}},
      {"grey of 24 bits", tgaHeader(3, 1, 1, 24) + std::vector<unsigned char>{0, 0, 0}, false, {}},
      {"sides above the kit's limit", tgaHeader(3, 5000, 1, 8), false, {}},
      {"65535 x 65535 needs 64-bit sizes", tgaHeader(2, 65535, 65535, 32), false, {}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + "t.tga";
    writeBytes(path, c.file);
    vleImage image{};
    // Fatal rather than an expectation, because the comparison below reads through image.pixels.
    ASSERT_EQ(readImageFile(path.c_str(), &image), c.read ? 1 : 0) << c.name;
    if (!c.read) continue;
    EXPECT_EQ(std::vector<unsigned char>(image.pixels, image.pixels + c.pixels.size()), c.pixels) << c.name;
    releaseImage(&image);
  }
}

TEST(BeardFiles, MeshAndPointFilesRoundTripAndRefuseWhatDoesNotFit) {
  testing_support::TempDir dir;
  const float values[kHigeValues] = {1.0f, -1.0f, 0.25f, 0.5f, 0.75f, 0.125f, 0.9f, 0.1f, 0.3f, 0.0f, 0.6f, 7.99f};
  float got[kHigeValues];
  const std::string mesh = dir.path() + "hige_mesh.bin", points = dir.path() + "edpr12.txt";
  ASSERT_EQ(writeHigeMesh(mesh.c_str(), values), 1);
  ASSERT_EQ(readHigeMesh(mesh.c_str(), got), 1);
  // The mesh file keeps values in steps of 1/4096, so a value rounded to the nearest step is off
  // by at most half a step.
  for (int k = 0; k < kHigeValues; ++k) EXPECT_NEAR(got[k], values[k], 0.5f / 4096) << k;
  EXPECT_FLOAT_EQ(got[0], 1.0f);  // 4096
  EXPECT_FLOAT_EQ(got[1], -1.0f);  // -4096
  // The other values are zero, so the 9.0 alone causes the refusal. Scaled by 4096 it is 36864,
  // while the accepted 7.99 is about 32727; the largest signed 16-bit value, 32767, lies between
  // them.
  const float tooLarge[kHigeValues] = {9.0f};
  EXPECT_EQ(writeHigeMesh(mesh.c_str(), tooLarge), 0);

  ASSERT_EQ(writeHigePoints(points.c_str(), values), 1);
  ASSERT_EQ(readHigePoints(points.c_str(), got), 1);
  for (int k = 0; k < kHigeValues; ++k) EXPECT_FLOAT_EQ(got[k], values[k]) << k;

  // A point file is a count line, which has to be 6, followed by six finite x y pairs; a wrong
  // count, missing pairs, a nan or an empty file gives 0.
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"6\n0 0\n1 1\n2 2\n3 3\n4 4\n5 5\n", 1},
      {"7\n0 0\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n", 0},  // more points than the record holds
      {"5\n0 0\n1 1\n2 2\n3 3\n4 4\n", 0},
      {"6\n0 0\n1 1\n2 2\n", 0},
      {"6\n0 0\n1 1\n2 2\n3 3\n4 4\nnan 5\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    std::ofstream(points) << c.text;
    EXPECT_EQ(readHigePoints(points.c_str(), got), c.result) << c.text;
  }
  writeBytes(mesh, {1, 2, 3});
  EXPECT_EQ(readHigeMesh(mesh.c_str(), got), 0);
  // The result has three values: 1 for a file that was read, 0 for one whose content is unusable,
  // as with the three bytes above, and -1 when there is no file.
  EXPECT_EQ(readHigeMesh((dir.path() + "none.bin").c_str(), got), -1);
  EXPECT_EQ(readHigePoints((dir.path() + "none.txt").c_str(), got), -1);
}

TEST(RendererGrid, SizesOutsideTwentyToEightyAreRefused) {
  vlRenderingContext context;
  struct Case {
    int columns, rows, ok;
  } cases[] = {{19, 40, 0}, {81, 40, 0}, {40, 19, 0}, {20, 20, 1}, {80, 80, 1}, {40, 40, 1}};
  // The accepted sizes come after the refused ones, so the 0 expected from vlGetError also shows
  // that an earlier error does not linger.
  for (const Case& c : cases) {
    const vlContext settings{c.columns, c.rows, 1, 0};
    EXPECT_EQ(vlInit(&context, &settings), c.ok) << c.columns << " x " << c.rows;
    EXPECT_EQ(vlGetError(), c.ok ? 0 : kVlErrParam);
  }
}

TEST(RendererGrid, CellLookupAgreesWithALinearSearch) {
  vlRenderingContext context;
  for (int side : {20, 33, 40, 80}) {
    // One row more than columns makes a mix-up of the two visible; at 80 the extra row would pass
    // the upper limit.
    const vlContext settings{side, side + (side < 80 ? 1 : 0), 1, 0};
    ASSERT_EQ(vlInit(&context, &settings), 1);
    const vlBaseMesh& g = vlGrid();
    // Column knots rise from 0 to 1 and row knots fall from 1 to 0, so row 0 is the top. The far
    // ends, x = 1 and y = 0, belong to the last cell, not to one past it.
    EXPECT_EQ(getXIndex(0.0f), 0);
    EXPECT_EQ(getXIndex(1.0f), g.columns - 1);
    EXPECT_EQ(getYIndex(1.0f), 0);
    EXPECT_EQ(getYIndex(0.0f), g.rows - 1);
    EXPECT_FLOAT_EQ(g.colKnots[0], 0.0f);
    EXPECT_FLOAT_EQ(g.colKnots[g.columns], 1.0f);
    EXPECT_FLOAT_EQ(g.rowKnots[0], 1.0f);
    EXPECT_FLOAT_EQ(g.rowKnots[g.rows], 0.0f);
    std::mt19937 random(side);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int n = 0; n < 2000; ++n) {
      const float x = unit(random), y = unit(random);
      // The reference search: column k holds colKnots[k] <= x < colKnots[k + 1], so a point on an
      // inner knot goes to the cell on its right, and a y on an inner knot to the row below. Both
      // loops stop at the last cell.
      int k = 0, i = 0;
      while (k < g.columns - 1 && !(x < g.colKnots[k + 1])) ++k;
      while (i < g.rows - 1 && !(y > g.rowKnots[i + 1])) ++i;
      ASSERT_EQ(getXIndex(x), k) << x;
      ASSERT_EQ(getYIndex(y), i) << y;
    }
  }
}

TEST(ModelViewMatrix, HeadMatrixPivotsAndTurnsClockwiseForPositiveZ) {
  float m[16], identity[16];
  setIdentityMtrx(identity);
  // With no pivot, angles or offsets the result has to be the plain identity, so the eye distance
  // passed last must leave no trace in it.
  mkMtrx(0, 0, 0, 0, 0, 0, 0, 0, kEyeDistance);
  getMtrx(m);
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], identity[k]) << k;

  // 90 degrees about z around the pivot (1, 1, 0): the point above the pivot
  // goes to its right; the pivot stays.
  mkMtrx(1, 1, 0, 0, 0, 90, 0, 0, kEyeDistance);
  getMtrx(m);
  const float above[3] = {1, 2, 0}, pivot[3] = {1, 1, 0};
  float out[3];
  // Relative to the pivot the point is (0, 1); a clockwise quarter turn makes that (1, 0), and
  // adding the pivot back gives (2, 1).
  applyMtrx(m, above, out);
  EXPECT_NEAR(out[0], 2.0f, 1e-5);
  EXPECT_NEAR(out[1], 1.0f, 1e-5);
  applyMtrx(m, pivot, out);
  EXPECT_NEAR(out[0], 1.0f, 1e-5);
  EXPECT_NEAR(out[1], 1.0f, 1e-5);

  // A local move is applied after the head matrix.
  mkMtrx(0, 0, 0, 0, 0, 90, 0, 0, kEyeDistance);
  mdMtrx(0, 0, 0, 0, 0, 0, 1, 0, 0);
  getMtrx(m);
  const float origin[3] = {0, 0, 0};
  // The move by 1 in x takes the origin to (1, 0), and the quarter turn takes that to (0, -1).
  // Turning first and moving second would give (1, 0).
  applyMtrx(m, origin, out);
  EXPECT_NEAR(out[0], 0.0f, 1e-5);
  EXPECT_NEAR(out[1], -1.0f, 1e-5);
}

}  // namespace
