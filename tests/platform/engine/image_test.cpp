/*
 * Checks PNG reading and writing and the opaque flag of textures. Pictures are either filled with
 * a byte pattern and sent through a file, or built as PNG bytes by hand from chunks, which allows
 * headers with false sizes and palette pictures that the writer is not asked for here. Decoded
 * pixels are compared byte by byte, with straight and with premultiplied alpha. Refused input must
 * give an error text and leave the caller's image as it was.
 */
#include "platform/engine/image.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "platform/engine/autorelease_pool.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/texture.h"
#include "tests/support/temp_dir.h"

namespace {

engine::Image picture(int width, int height, int channels) {
  engine::Image image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  // The cast keeps the low byte, giving 11, 48, 85, 122 and so on. As 37 is odd, no value repeats
  // within 256 bytes, so a swapped channel or row shows up.
  for (int i = 0; i < width * height * channels; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 37 + 11));
  return image;
}

TEST(Png, RoundTripKeepsChannelsRowsAndAlpha) {
  testing_support::TempDir dir;
  for (int channels : {3, 4}) {
    engine::Image written = picture(5, 3, channels);  // odd rows: 15 and 20 bytes
    // Byte 3 is the first pixel's alpha. Its colour 11, 48, 85 must survive, which it would not if
    // the file held premultiplied values.
    if (channels == 4) written.pixels[3] = 0;         // a transparent pixel keeps its colour
    std::string path = dir.path() + "p" + std::to_string(channels) + ".png";
    std::string error;
    ASSERT_TRUE(engine::writePngFile(path, written, &error)) << error;
    engine::Image read;
    ASSERT_TRUE(engine::readPngFile(path, &read, &error)) << error;
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.height, 3);
    EXPECT_EQ(read.channels, channels);
    EXPECT_EQ(read.pixels, written.pixels);
  }
}

// A PNG whose header claims the given size, with a valid checksum.
std::string headerOnly(uint32_t width, uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // Both sizes go in with the high byte first, as PNG requires, followed by bit depth 8 and colour
  // type 6, which is colour with alpha.
  unsigned char ihdr[17] = {'I', 'H', 'D', 'R', static_cast<unsigned char>(width >> 24),
                            static_cast<unsigned char>(width >> 16), static_cast<unsigned char>(width >> 8),
                            static_cast<unsigned char>(width), static_cast<unsigned char>(height >> 24),
                            static_cast<unsigned char>(height >> 16), static_cast<unsigned char>(height >> 8),
                            static_cast<unsigned char>(height), 8, 6, 0, 0, 0};
  // The length 13 counts the data only, while the 17 bytes checked below include the four of the
  // type. The explicit lengths keep the zero bytes, at which a plain C string would end.
  png += std::string("\0\0\0\x0d", 4) + std::string(reinterpret_cast<char*>(ihdr), 17);
  uLong crc = crc32(0, ihdr, 17);
  for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((crc >> shift) & 0xff);
  return png;
}

void appendChunk(std::string* png, const char* type, const std::string& body) {
  const auto size = static_cast<uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) *png += static_cast<char>((size >> shift) & 0xff);
  // The checksum covers type and body together but not the length, so the two are joined first.
  // The type must have four characters.
  const std::string typed = std::string(type, 4) + body;
  *png += typed;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
  for (int shift = 24; shift >= 0; shift -= 8) *png += static_cast<char>((crc >> shift) & 0xff);
}

// An 8-bit palette PNG (the packaged sheets' kind): palette entries as
// RGB triples, an optional transparency chunk, one index per pixel.
std::string palettePng(int width, int height, const std::string& rgb, const std::string& alphas,
                       const std::string& indices) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
    for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>((v >> shift) & 0xff);
  }
  // Bit depth 8 and colour type 3: each pixel is one byte that points into the palette.
  ihdr += std::string("\x08\x03\x00\x00\x00", 5);
  appendChunk(&png, "IHDR", ihdr);
  appendChunk(&png, "PLTE", rgb);
  // The transparency chunk has to stand after the palette and before the picture data.
  if (!alphas.empty()) appendChunk(&png, "tRNS", alphas);
  std::string rows;
  // Each row starts with a filter byte, 0 for none. At width 3 the indices 0 1 2 3 1 0 become 0 0
  // 1 2 and 0 3 1 0.
  for (int y = 0; y < height; ++y) rows += '\0' + indices.substr(static_cast<size_t>(y * width), static_cast<size_t>(width));
  // Room for the worst case; compress() then puts the true length into packedSize, and the string
  // is cut to it, so no padding gets into the chunk.
  std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));
  packed.resize(packedSize);
  appendChunk(&png, "IDAT", packed);
  appendChunk(&png, "IEND", "");
  return png;
}

TEST(Png, PalettePicturesExpandAsStraightOrPremultipliedAlpha) {
  // Four entries with distinct channels: opaque, half, clear, nearly opaque.
  const std::string rgb("\x10\x80\xf0" "\xc8\x64\x32" "\xff\xff\xff" "\x01\x7f\xfe", 12);
  const std::string alphas("\xff\x80\x00\xfe", 4);
  const std::string indices("\x00\x01\x02\x03\x01\x00", 6);  // 3 x 2
  engine::Image straight, premultiplied;
  std::string error;
  ASSERT_TRUE(engine::decodePng(palettePng(3, 2, rgb, alphas, indices), &straight, &error)) << error;
  ASSERT_TRUE(engine::decodePng(palettePng(3, 2, rgb, alphas, indices), &premultiplied, &error,
                                engine::Alpha::Premultiplied))
      << error;
  ASSERT_EQ(straight.channels, 4);
  const std::vector<uint8_t> expected = {0x10, 0x80, 0xf0, 0xff, 0xc8, 0x64, 0x32, 0x80, 0xff, 0xff, 0xff, 0x00,
                                         0x01, 0x7f, 0xfe, 0xfe, 0xc8, 0x64, 0x32, 0x80, 0x10, 0x80, 0xf0, 0xff};
  EXPECT_EQ(straight.pixels, expected);
  engine::Image byHand = straight;
  // The false result is no failure: the picture is still changed in place, and the next check
  // relies on its pixels.
  EXPECT_FALSE(engine::premultiplyAlpha(&byHand));
  EXPECT_EQ(premultiplied.pixels, byHand.pixels);
  // Adding 127 rounds to the nearest value: 200 * 128 = 25600, plus 127 is 25727, and divided by
  // 255 gives 100.
  EXPECT_EQ(premultiplied.pixels[4], (0xc8 * 0x80 + 127) / 255);
  EXPECT_EQ(premultiplied.pixels[8], 0) << "a clear pixel is all zeros";

  // Without a transparency chunk: three channels.
  engine::Image solid;
  // Premultiplied alpha is asked for, but with no alpha to apply the palette colours come through
  // unchanged.
  ASSERT_TRUE(engine::decodePng(palettePng(3, 2, rgb, "", indices), &solid, &error, engine::Alpha::Premultiplied));
  EXPECT_EQ(solid.channels, 3);
  EXPECT_EQ(std::vector<uint8_t>(solid.pixels.begin(), solid.pixels.begin() + 6),
            (std::vector<uint8_t>{0x10, 0x80, 0xf0, 0xc8, 0x64, 0x32}));
}

TEST(Png, BrokenOrOversizedPicturesAreRefusedBeforeDecoding) {
  // The 8193 x 1 header is one past 8192 on a side though tiny in area. The 4 x 4 one has a modest
  // size but ends after its header, so it fails for want of data.
  const std::string cases[] = {"", "not a png at all", headerOnly(100000, 100000), headerOnly(8193, 1),
                               headerOnly(4, 4)};
  for (const std::string& bytes : cases) {
    engine::Image image = picture(1, 1, 3);
    std::string error;
    EXPECT_FALSE(engine::decodePng(bytes, &image, &error)) << bytes.size();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(image.width, 1);  // untouched
  }
  engine::Image inconsistent = picture(2, 2, 3);
  // Leaves 11 bytes where 2 x 2 x 3 = 12 are due; the writer must notice before it reads past the
  // end.
  inconsistent.pixels.pop_back();
  std::string error;
  EXPECT_FALSE(engine::writePngFile("/tmp/never.png", inconsistent, &error));
}

TEST(TextureOpacity, OnlyPicturesWithoutAnyTranslucentPixelAreOpaque) {
  struct Case {
    int channels;
    int translucentAt;  // pixel index whose alpha drops to 254, or -1
    bool premultiplied;
    bool opaque;
  } cases[] = {
      {3, -1, false, true}, {4, -1, false, true}, {4, -1, true, true},
      {4, 0, false, false}, {4, 5, false, false}, {4, 5, true, false},
  };
  for (const Case& c : cases) {
    engine::Image image = picture(2, 3, c.channels);
    if (c.channels == 4) {
      // The pattern puts assorted values into the alpha bytes, so they are all made opaque before
      // one is lowered.
      for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
      // Pixel 5 is the last of the six, at byte 5 * 4 + 3 = 23: a scan that stops early would miss
      // it.
      if (c.translucentAt >= 0) image.pixels[static_cast<size_t>(c.translucentAt) * 4 + 3] = 254;
    }
    engine::Texture2D* texture = engine::Texture2D::createWithImage(image, c.premultiplied);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->isOpaque(), c.opaque) << c.channels << " channels, translucent pixel " << c.translucentAt;
  }
  // A new render target does not count as opaque, as what will be drawn into it is not known.
  EXPECT_FALSE(engine::Texture2D::createRenderTarget(4, 4)->isOpaque());
  // No director ticks here, so the pool is cleared by hand to let the textures go.
  engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
