// Template container and feature text: round trips through the one writer
// and reader, and the table of files and texts the reader refuses.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lodepng.h>

#include "facekit/synth/container_io.h"
#include "facekit/synth/mft_text.h"
#include "facekit/synth/template_container.h"
#include "tests/facekit/synth/template_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using synth_test::faceLikeMft;
using synth_test::TemplateImages;

// Reads the whole file unchanged, since stream buffer iterators do not skip whitespace as
// formatted reads would. A file that cannot be opened gives an empty vector.
std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// opened by the next line. An existing file is truncated, which lets RefusedFiles reuse one path
// for every case.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// Fills the optional parts that faceLikeMft leaves zero, so a round trip has something to lose in
// them. The eigenvectors become the identity matrix, as k % 4 is 0 at 0, 4 and 8.
MftData withSkinAndFlags() {
  MftData d = faceLikeMft();
  d.flags[kFlagSkinColor] = d.flags[kFlagNoDeform] = d.flags[kFlagOutEqHeight] = true;
  for (int k = 0; k < 3; ++k) d.skin.mean[k] = 0.25f * float(k + 1);
  for (int k = 0; k < 9; ++k) d.skin.covariance[k] = 0.001f * float(k), d.skin.eigenvectors[k] = k % 4 == 0;
  d.eqHeight[0] = 10, d.eqHeight[1] = 20, d.eqHeight[2] = 50, d.eqHeight[3] = 21;
  d.hasMeasuredSkin = true;
  d.measuredSkin = d.skin;
  // The measured skin differs from the used one in this value alone (9 against 0.25), so mixing up
  // the two would show.
  d.measuredSkin.mean[0] = 9.0f;
  return d;
}

TEST(TemplateContainer, RoundTripKeepsTextAndImagesWithTheirRowOrder) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "face.mko";
  const TemplateImages images;
  const std::string mft = formatMFT(withSkinAndFlags());
  ASSERT_EQ(synth_test::writeTemplate(path, mft, images), 1);

  mkovrData c;
  ASSERT_EQ(c.openFile(path.c_str()), 0);
  EXPECT_EQ(c.state(), 1);
  EXPECT_EQ(c.headerWord(1), 108u);  // the text straight after the header
  unsigned char* text = nullptr;
  unsigned size = 0;
  // getMFT hands over an allocated copy that the caller frees, as getImage does below.
  ASSERT_EQ(c.getMFT(&text, &size), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), size), mft);
  EXPECT_EQ(text[size], 0);  // terminated one byte past the text
  std::free(text);

  // The order must match the slots of synth_test::writeTemplate, because the index is the image
  // id.
  const synth_test::RgbImage* expected[4] = {&images.planes, &images.picture, &images.blend,
                                             &images.sampling};
  for (int id = 0; id < 4; ++id) {
    unsigned char* rgb = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(c.getImage(id, &rgb, &w, &h), 0) << id;
    EXPECT_EQ(w, expected[id]->width);
    EXPECT_EQ(h, expected[id]->height);
    // The fixture's rows run bottom-up, so equal bytes mean that getImage undoes the row flip made
    // for the stored PNG.
    EXPECT_EQ(std::memcmp(rgb, expected[id]->rgb.data(), expected[id]->rgb.size()), 0) << id;
    std::free(rgb);
  }
  unsigned char* none = nullptr;
  unsigned w = 0, h = 0;
  // The fixture fills ids 0 to 3 only. Asking for another id returns 1 and leaves the pointer
  // null, so there is nothing to free.
  EXPECT_EQ(c.getImage(4, &none, &w, &h), 1);
  EXPECT_EQ(c.getImage(12, &none, &w, &h), 1);
  EXPECT_EQ(none, nullptr);
}

TEST(TemplateContainer, PngRowsStoreThePictureTopFirst) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "face.mko";
  ASSERT_EQ(synth_test::writeTemplate(path, formatMFT(faceLikeMft()), TemplateImages()), 1);
  // The picture's PNG as any viewer decodes it: the first row is the top,
  // memory row 63, whose green is 255.
  const std::vector<unsigned char> bytes = readBytes(path);
  // Image k has its offset in header word 3 + 2k and its size in the word after it. For the
  // picture, k = 1, these are words 5 and 6, at bytes 20 and 24.
  const uint32_t offset = getLE32(&bytes[20]), size = getLE32(&bytes[24]);
  std::vector<unsigned char> rgb;
  unsigned w = 0, h = 0;
  // Decoding with lodepng directly bypasses getImage, whose own flip would hide a wrong row order
  // in the file.
  ASSERT_EQ(lodepng::decode(rgb, w, h, bytes.data() + offset, size, LCT_RGB, 8), 0u);
  ASSERT_EQ(w, 64u);
  EXPECT_EQ(rgb[1], 255);
  // Pixel 63 * 64 starts the last PNG row, which is memory row 0, where green is 0.
  EXPECT_EQ(rgb[size_t(63 * 64) * 3 + 1], 0);
}

TEST(FeatureText, RoundTripOfEveryLineKind) {
  const MftData d = withSkinAndFlags();
  const std::string text = formatMFT(d);
  MftData back;
  const char* reason = nullptr;
  ASSERT_TRUE(parseMFT(text.data(), text.size(), &back, &reason)) << reason;
  back.hasMeasuredSkin = d.hasMeasuredSkin;  // a comment: not read back
  back.measuredSkin = d.measuredSkin;
  // The comparison covers the whole struct, including point slots beyond each group's count, so
  // the parser has to leave those zero as the fixture's memset does.
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
  EXPECT_EQ(formatMFT(back), text);
}

TEST(FeatureText, CommentsAfterValuesAndCommentedSkinLine) {
  MftData d = faceLikeMft();
  d.hasMeasuredSkin = true;
  std::string text = formatMFT(d);  // "// ..." after values, "# SKINCOLOR" line
  MftData a, b;
  ASSERT_TRUE(parseMFT(text.data(), text.size(), &a, nullptr));
  EXPECT_FALSE(a.flags[kFlagSkinColor]);
  const size_t hash = text.find("# SKINCOLOR ");
  ASSERT_NE(hash, std::string::npos);
  // Dropping the two characters "# " turns the comment into a live SKINCOLOR line, so the
  // commented form must carry a complete set of numbers.
  text.erase(hash, 2);
  ASSERT_TRUE(parseMFT(text.data(), text.size(), &b, nullptr));
  EXPECT_TRUE(b.flags[kFlagSkinColor]);
}

TEST(FeatureText, ConversionNormalisesWithYUp) {
  MftData d = faceLikeMft(64);
  d.rightEye[0] = 48, d.rightEye[1] = 16;
  d.crop[0] = 8, d.crop[1] = 4, d.crop[2] = 56, d.crop[3] = 60;
  d.flags[kFlagOutEqHeight] = true;
  // With this flag the conversion appends two points to group 3, which has points 0 to 4. Point 5
  // comes from (16, 32) and point 6 from (32, 48), so the checks below expect y = 1 - 32/64 = 0.5
  // and x = 32/64 = 0.5.
  d.eqHeight[0] = 16, d.eqHeight[1] = 32, d.eqHeight[2] = 32, d.eqHeight[3] = 48;
  MftTemplate t;
  convertMFT(d, &t);
  EXPECT_FLOAT_EQ(t.features.rightEye[0], 0.75f);
  // Pixel y counts down from the top and is flipped: 1 - 16/64 = 0.75.
  EXPECT_FLOAT_EQ(t.features.rightEye[1], 0.75f);
  EXPECT_FLOAT_EQ(t.ltrb[0], 0.125f);
  EXPECT_FLOAT_EQ(t.ltrb[1], 1.0f - 4.0f / 64);
  EXPECT_FLOAT_EQ(t.ltrb[2], 0.875f);
  EXPECT_FLOAT_EQ(t.ltrb[3], 1.0f - 60.0f / 64);
  EXPECT_FLOAT_EQ(t.features.points[3][5][1], 0.5f);
  EXPECT_FLOAT_EQ(t.features.points[3][6][0], 0.5f);
  EXPECT_EQ(t.edges.count, 4);
}

// One line of the written text replaced; the reader must refuse it.
struct TextCase {
  const char* name;
  const char* find;     // a line start to replace (first match)
  const char* replace;  // its new line
};

TEST(FeatureText, RefusedTexts) {
  const std::string good = formatMFT(faceLikeMft());
  // The values sit just past a limit where they can: group 6 follows groups 0 to 5, and point 3:5
  // follows the five points of group 3. "0:6 0:7" is the last edge line, so text added after it
  // lands where the flag lines are read.
  const TextCase cases[] = {
      {"zero width", "64 64 // resolution", "0 64"},
      {"resolution missing", "64 64 // resolution", "width"},
      {"zero crop", "6 6 58 58", "6 6 6 58"},
      {"ratio not a number", "0.5 // morph", "nan"},
      {"ratio infinite", "0.5 // morph", "inf"},
      {"seven groups", "6 // groups", "7"},
      {"negative groups", "6 // groups", "-1"},
      {"thirteen points", "12 // group 0", "13"},
      {"257 edges", "4 // edges", "257"},
      {"edge to a missing group", "0:0 0:1", "6:0 0:1"},
      {"edge past a group's points", "0:0 0:1", "0:0 3:5"},
      {"edge malformed", "0:0 0:1", "0-0 0-1"},
      {"skin numbers missing", "0:6 0:7", "0:6 0:7\nSKINCOLOR 1 2 3"},
      {"skin not finite", "0:6 0:7", "0:6 0:7\nSKINCOLOR 1 2 3,4 5 6 7 8 9 1 2 3,4 5 inf 7 8 9 1 2 3"},
      {"height numbers missing", "0:6 0:7", "0:6 0:7\nOUT_EQHEIGHT 1 2"},
  };
  for (const TextCase& c : cases) {
    std::string text = good;
    const size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos) << c.name;
    // The replacement runs to the end of the line, so the old trailing comment goes too and one
    // line differs from the good text.
    const size_t end = text.find('\n', at);
    text.replace(at, end - at, c.replace);
    MftData d;
    const char* reason = nullptr;
    EXPECT_FALSE(parseMFT(text.data(), text.size(), &d, &reason)) << c.name;
    EXPECT_NE(reason, nullptr) << c.name;
  }
  MftData d;
  // The buffer still holds the full text, so the parser must stop at the given size. The last cut
  // keeps all groups but loses the edge count.
  for (size_t cut : {size_t(0), size_t(10), good.find("4 // edges")})
    EXPECT_FALSE(parseMFT(good.data(), cut, &d, nullptr)) << "cut at " << cut;
}

// A header word changed in a valid file.
struct HeaderCase {
  const char* name;
  // Index of a 32-bit little-endian word, found at byte 4 * word.
  int word;
  int64_t value;  // absolute, or relative to the file size when below 0
};

TEST(TemplateContainer, RefusedFiles) {
  testing_support::TempDir dir;
  const std::string good = dir.path() + "good.mko", bad = dir.path() + "bad.mko";
  ASSERT_EQ(synth_test::writeTemplate(good, formatMFT(faceLikeMft()), TemplateImages()), 1);
  const std::vector<unsigned char> bytes = readBytes(good);
  const uint32_t image0 = getLE32(&bytes[12]), image1 = getLE32(&bytes[20]);
  // Offsets come from the good file, so they follow the fixture's size. The image size case ends
  // one byte too far: with image 0 at 1000 in a 5000-byte file it writes 4001, giving an end of
  // 5001.
  const HeaderCase cases[] = {
      {"bad magic", 0, 0x4D4B4F57},
      {"text inside the header", 1, 100},
      {"text past the end", 2, int64_t(bytes.size())},
      {"image offset past the end", 3, int64_t(bytes.size())},
      {"image size past the end", 4, int64_t(bytes.size()) - image0 + 1},
      {"image overlapping the text", 3, 110},
      {"images out of order", 5, image0 - 1},
      {"image 1 overlapping image 0", 5, image1 - 4},
      {"text too large", 2, int64_t(kMaxTemplateMftBytes) + 1},
  };
  for (const HeaderCase& c : cases) {
    // Each case starts from a fresh copy, so a refusal can only come from its one changed word.
    std::vector<unsigned char> b = bytes;
    putLE32(&b[4 * c.word], uint32_t(c.value));
    writeBytes(bad, b);
    mkovrData m;
    EXPECT_EQ(m.openFile(bad.c_str()), 1) << c.name;
    EXPECT_EQ(m.state(), 0) << c.name;
  }
  // One byte short of the 108-byte header.
  writeBytes(bad, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 107));
  mkovrData shortFile;
  EXPECT_EQ(shortFile.openFile(bad.c_str()), 1);
  EXPECT_EQ(shortFile.openFile((dir.path() + "missing.mko").c_str()), 1);
  MftTemplate t;
  EXPECT_EQ(VLMReadMFT(&t, (dir.path() + "missing.mko").c_str()), 1);
}

TEST(TemplateContainer, WriterRefusesWhatTheReaderWould) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "face.mko";
  const std::string mft = formatMFT(faceLikeMft());
  TemplateContent empty{};
  EXPECT_EQ(writeTemplateContainer(path.c_str(), empty), 0);
  TemplateContent zeroSide{};
  zeroSide.mft = mft.data();
  zeroSide.mftSize = uint32_t(mft.size());
  const unsigned char pixel[3] = {1, 2, 3};
  // Text and pixel pointer are valid here, leaving the zero width as the sole ground for refusal.
  zeroSide.images[1] = {pixel, 0, 1};
  EXPECT_EQ(writeTemplateContainer(path.c_str(), zeroSide), 0);
  // A refusal leaves neither the target nor the ".tmp" file beside it.
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
  EXPECT_EQ(std::fopen((path + ".tmp").c_str(), "rb"), nullptr);
}

TEST(TemplateContainer, ReadFeatureTextOfAContainer) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "face.mko";
  ASSERT_EQ(synth_test::writeTemplate(path, formatMFT(faceLikeMft()), TemplateImages()), 1);
  MftTemplate t;
  ASSERT_EQ(VLMReadMFT(&t, path.c_str()), 0);
  EXPECT_EQ(t.features.count[0], 12);
  EXPECT_EQ(t.width, 64);
  const std::string broken = dir.path() + "broken.mko";
  // The writer takes this text without parsing it, so the container opens and the fault surfaces
  // in VLMReadMFT. It returns 2 for refused text, against 1 for a file it cannot open.
  ASSERT_EQ(synth_test::writeTemplate(broken, "64 64\n", TemplateImages()), 1);
  EXPECT_EQ(VLMReadMFT(&t, broken.c_str()), 2);
}

}  // namespace
