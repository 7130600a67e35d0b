/*
 * Checks the face container in memory, its file form and the limits of the PNG decoder. A
 * faceBinMem collects record, images, maps and info, writeFaceBinFile stores them, and a faceBin
 * opens the file and reads them back. Other tests look at the raw header words, or damage them and
 * expect openFile to refuse. Success is 0 for container calls and openFile but 1 for
 * writeFaceBinFile. Buffers handed out by the getters belong to the caller, who releases them with
 * std::free.
 */
#include "facekit/synth/face_bin.h"
#include "facekit/synth/png_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <lodepng.h>

#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;

// 3 x 2 RGBA, row 0 (the bottom) red, row 1 (the top) blue, columns in green.
std::vector<unsigned char> smallImage() {
  std::vector<unsigned char> px;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      px.insert(px.end(), {uint8_t(i == 0 ? 200 : 0), uint8_t(40 * j), uint8_t(i == 1 ? 210 : 0),
                           uint8_t(255 - j)});
  return px;
}

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are on file before
  // the next open. Opening also truncates, so a shortened copy keeps no old tail.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// Reads the k-th 32-bit word in the machine's byte order; memcpy avoids an unaligned access. The
// buffer must hold at least 4 * (k + 1) bytes.
uint32_t word(const std::vector<unsigned char>& f, int k) {
  uint32_t w;
  std::memcpy(&w, f.data() + 4 * k, 4);
  return w;
}

void setWord(std::vector<unsigned char>& f, int k, uint32_t w) { std::memcpy(f.data() + 4 * k, &w, 4); }

TEST(FaceBinMem, FreshContainerHoldsNothing) {
  faceBinMem c;
  unsigned char* p = nullptr;
  unsigned w = 0, h = 0;
  EXPECT_EQ(c.getImage(0, &p, &w, &h), 2);
  EXPECT_EQ(c.getMap(2, &p, &w, &h), 2);
  EXPECT_EQ(c.getVLB(&p, &w), 2);
  unsigned info[kInfoWords];
  // The filler proves that the zeros checked below were written by getInfo, which succeeds even
  // when no info was set.
  std::memset(info, 0xAB, sizeof info);
  EXPECT_EQ(c.getInfo(info), 0);
  for (unsigned v : info) EXPECT_EQ(v, 0u);
  EXPECT_FALSE(c.hasInfo());
}

TEST(FaceBinMem, GettersHandOutFreshCopiesOfTheLastAdded) {
  faceBinMem c;
  // Both images take 24 bytes but are 2 x 3 and 3 x 2, so the returned size also tells which one
  // was kept.
  const std::vector<unsigned char> first(24, 1), second = smallImage();
  ASSERT_EQ(c.addImage(5, first.data(), 2, 3), 0);
  ASSERT_EQ(c.addImage(5, second.data(), 3, 2), 0);
  unsigned char* p = nullptr;
  unsigned w = 0, h = 0;
  ASSERT_EQ(c.getImage(5, &p, &w, &h), 0);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(std::memcmp(p, second.data(), 24), 0);
  p[0] = 0;  // the copy is the caller's
  unsigned char* again = nullptr;
  ASSERT_EQ(c.getImage(5, &again, &w, &h), 0);
  EXPECT_EQ(again[0], 200);
  std::free(p);
  std::free(again);
}

class FaceBinFile : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  // Members are initialised in the order of declaration, so dir has to stay above path.
  std::string path = dir.path() + "comparts.bin";

  // A failed ASSERT leaves only this helper, not the test that called it. The record's 7 bytes put
  // the next section at the odd offset 187.
  void writeFull() {
    faceBinMem c;
    const std::vector<unsigned char> image = smallImage();
    const unsigned char record[7] = {'V', 'E', 'L', 'M', 1, 2, 3};
    const unsigned char map[6] = {0, 50, 100, 150, 200, 250};
    unsigned info[kInfoWords] = {kInfoEyeMode};
    info[31] = 0xDEADBEEFu;
    ASSERT_EQ(c.addImage(0, image.data(), 3, 2), 0);
    ASSERT_EQ(c.addImage(17, image.data(), 3, 2), 0);
    ASSERT_EQ(c.addMap(2, map, 2, 3), 0);
    ASSERT_EQ(c.setVLB(record, 7), 0);
    ASSERT_EQ(c.setInfo(info), 0);
    ASSERT_EQ(writeFaceBinFile(path.c_str(), c), 1);
  }
};

TEST_F(FaceBinFile, RoundTripKeepsRecordImagesMapsAndInfo) {
  writeFull();
  faceBin f;
  ASSERT_EQ(f.openFile(path.c_str()), 0);
  EXPECT_EQ(f.state(), faceBin::kReading);
  unsigned char* p = nullptr;
  unsigned w = 0, h = 0, size = 0;
  ASSERT_EQ(f.getVLB(&p, &size), 0);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(p[6], 3);
  std::free(p);
  for (int id : {0, 17}) {
    ASSERT_EQ(f.getImage(id, &p, &w, &h), 0) << id;
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(std::memcmp(p, smallImage().data(), 24), 0) << id;
    std::free(p);
  }
  // An id that was not stored gives 1 from a file, where the memory container gives 2.
  EXPECT_EQ(f.getImage(1, &p, &w, &h), 1);
  ASSERT_EQ(f.getMap(2, &p, &w, &h), 0);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 3u);
  EXPECT_EQ(p[5], 250);
  std::free(p);
  unsigned info[kInfoWords];
  ASSERT_EQ(f.getInfo(info), 0);
  EXPECT_EQ(info[0], kInfoEyeMode);
  EXPECT_EQ(info[31], 0xDEADBEEFu);
}

TEST_F(FaceBinFile, PngSectionsStoreTheTopRowFirst) {
  writeFull();
  const std::vector<unsigned char> file = readFile(path);
  ASSERT_EQ(word(file, 0), kFaceBinMagic);
  EXPECT_EQ(word(file, 1), 180u);  // the record follows the header
  // Words 1 and 2 place the record. Image id k has its offset in word 3 + 2k and its size in word
  // 4 + 2k, map k in words 39 + 2k and 40 + 2k. So image 17 has its size in word 38 and map 2 in
  // word 44, the last of the 45 words that make up 180 bytes.
  const uint32_t offset = word(file, 3), size = word(file, 4);
  EXPECT_EQ(offset, 180u + 7u);
  unsigned char* decoded = nullptr;
  unsigned w = 0, h = 0;
  ASSERT_EQ(lodepng_decode32(&decoded, &w, &h, file.data() + offset, size), 0u);
  EXPECT_EQ(decoded[2], 210);  // the first PNG row is the top (blue) row
  // A row takes 3 x 4 = 12 bytes, so this is the red byte that starts the second PNG row.
  EXPECT_EQ(decoded[12 + 0], 200);
  std::free(decoded);
  // The info block sits after the last section.
  EXPECT_EQ(file.size(), size_t(180 + 7 + word(file, 4) + word(file, 38) + word(file, 44) + 128));
}

TEST_F(FaceBinFile, RefusesDamagedHeaders) {
  writeFull();
  const std::vector<unsigned char> good = readFile(path);
  struct Case {
    const char* what;
    int wordIndex;
    uint32_t value;
    size_t keep;
  };
  // An index of -1 patches nothing and keep cuts the file. The size 0xFFFFFFF0 tests overflow:
  // added to offset 187 in 32 bits it wraps to 171, which would look like a valid end.
  const Case cases[] = {
      {"bad magic", 0, 0x5219, good.size()},
      {"short header", -1, 0, 100},
      {"record past the end", 2, 1u << 20, good.size()},
      {"image offset past the end", 3, uint32_t(good.size()), good.size()},
      {"image size too large", 4, 0xFFFFFFF0u, good.size()},
      {"map offset inside the header", 43, 12, good.size()},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    if (c.wordIndex >= 0) setWord(bytes, c.wordIndex, c.value);
    bytes.resize(c.keep);
    writeFile(path, bytes);
    faceBin f;
    EXPECT_EQ(f.openFile(path.c_str()), 1) << c.what;
    EXPECT_EQ(f.state(), faceBin::kNone) << c.what;
    unsigned char* p = nullptr;
    unsigned size = 0;
    EXPECT_EQ(f.getVLB(&p, &size), 1) << c.what;
  }
  faceBin missing;
  EXPECT_EQ(missing.openFile((dir.path() + "none.bin").c_str()), 1);
}

TEST_F(FaceBinFile, NoInfoBlockWithoutSetInfo) {
  faceBinMem c;
  const unsigned char record[4] = {1, 2, 3, 4};
  c.setVLB(record, 4);
  ASSERT_EQ(writeFaceBinFile(path.c_str(), c), 1);
  faceBin f;
  ASSERT_EQ(f.openFile(path.c_str()), 0);
  EXPECT_FALSE(f.hasInfo());
  unsigned info[kInfoWords];
  // Without an info block a file reports 1, unlike the memory container, which returns zeros with
  // 0.
  EXPECT_EQ(f.getInfo(info), 1);
}

TEST(PngRows, RefusesOversizedHeadersBeforeDecoding) {
  std::vector<unsigned char> pixels(4, 7);
  unsigned char* png = nullptr;
  size_t size = 0;
  ASSERT_EQ(encodePngBottomUp(pixels.data(), 1, 1, kPngRgba, &png, &size), 0u);
  // Width field of the header chunk (bytes 16-19, big-endian) set to 100000.
  std::vector<unsigned char> big(png, png + size);
  // 1 x 65536 + 134 x 256 + 160 = 100000.
  big[16] = 0, big[17] = 1, big[18] = 0x86, big[19] = 0xA0;
  unsigned char* out = nullptr;
  unsigned w = 0, h = 0;
  EXPECT_NE(decodePngBottomUp(big.data(), big.size(), kPngRgba, &out, &w, &h), 0u);
  EXPECT_EQ(out, nullptr);
  std::free(png);
}

}  // namespace
