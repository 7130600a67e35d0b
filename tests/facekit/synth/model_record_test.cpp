/*
 * Checks two forms of face data: a text of expressions and the binary record that carries them
 * with a face's outline points. The tests make their own input: text built in memory and written
 * to a temporary directory, and eight point lists computed from their indices. Text goes through
 * the reader and writer, points become a filled structure, and both are packed into bytes and
 * unpacked again. The last test runs the whole path from file to container. Buffers handed back by
 * the calls are freed by the test that asked for them.
 */
#include "facekit/synth/model_record.h"
#include "facekit/synth/expr_text.h"
#include "facekit/synth/face_bin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;

// The stream is a temporary, so the file is flushed and closed before the statement ends and can
// be read at once.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Eight rectangle numbers, then count expressions of value e + 0.5 whose 16
// entries have the types given (cycled) and numbers e, 1, ..., 6.
std::string exprBody(int count, bool titles, std::vector<int> types = {1, 2, 3, 7}) {
  std::string s;
  for (int k = 0; k < 8; ++k) s += std::to_string(0.1 * (k + 1)) + "\n";
  for (int e = 0; e < count; ++e) {
    // A title line stands before the value only for headers of version 2 and up; headerless and
    // version 1 texts go without it.
    if (titles) s += "smile number " + std::to_string(e) + "\n";
    s += std::to_string(e + 0.5) + "\n";
    for (int n = 0; n < kExprEntries; ++n) {
      s += std::to_string(types[n % types.size()]) + " " + std::to_string(e);
      for (int v = 1; v < kExprValues; ++v) s += " " + std::to_string(v);
      s += "\n";
    }
  }
  return s;
}

// Input points whose x and y together identify part and index. Part 0 point 5 and part 1 point 0
// share x 0.05, but their y values are 0.80 and 0.87, so a mixed-up part shows. Unused slots stay
// zero.
struct Parts {
  CharaSegment p[8];
  Parts() {
    std::memset(p, 0, sizeof p);
    for (int s = 0; s < 8; ++s) {
      p[s].count = s == 3 ? 5 : s == 1 || s == 2 ? 6 : 12;
      for (int k = 0; k < p[s].count; ++k) {
        p[s].xy[k][0] = 0.05f * s + 0.01f * k;
        p[s].xy[k][1] = 0.9f - 0.02f * k - 0.03f * s;
      }
    }
  }
};

// Two records are filled before either is checked, so a box kept in shared state would show up as
// the second one's numbers in the first. The box is given as left, right, bottom, top, while the
// tail holds left, top, right, bottom from element 6.
TEST(CharaData, EachRecordTakesItsOwnBuildsChinBox) {
  Parts parts;
  CharaData first, second;
  readFaceCharaText(0, &first, 1, parts.p, {0.2f, 0.8f, 0.1f, 0.4f});
  readFaceCharaText(0, &second, 1, parts.p, {0.3f, 0.7f, 0.2f, 0.5f});
  EXPECT_FLOAT_EQ(first.tail[6], 0.2f);
  EXPECT_FLOAT_EQ(first.tail[7], 0.4f);
  EXPECT_FLOAT_EQ(second.tail[6], 0.3f);
  EXPECT_FLOAT_EQ(second.tail[9], 0.2f);
}

TEST(CharaData, CentresChinIrisAndEyelidOrder) {
  Parts parts;
  CharaData c;
  readFaceCharaText(0, &c, 1, parts.p, {-0.5f, 0.4f, 0.1f, 1.5f});  // left, right, bottom, top
  float cx = 0;
  for (int k = 0; k < 6; ++k) cx += parts.p[1].xy[k][0];
  EXPECT_FLOAT_EQ(c.tail[0], cx / 6);
  // The mouth centre takes x from its end points 0 and 4, (0.15 + 0.19) / 2 = 0.17, and y from
  // points 1 and 3, (0.79 + 0.75) / 2 = 0.77.
  EXPECT_FLOAT_EQ(c.tail[4], (parts.p[3].xy[0][0] + parts.p[3].xy[4][0]) / 2);
  EXPECT_FLOAT_EQ(c.tail[5], (parts.p[3].xy[1][1] + parts.p[3].xy[3][1]) / 2);
  EXPECT_FLOAT_EQ(c.tail[6], 0.001f);  // left clamped
  EXPECT_FLOAT_EQ(c.tail[7], 0.999f);  // top clamped
  EXPECT_FLOAT_EQ(c.tail[8], 0.4f);
  EXPECT_FLOAT_EQ(c.tail[9], 0.1f);
  EXPECT_FLOAT_EQ(c.tail[10], 128.0f);
  // Neighbouring points differ by 0.01 in x and 0.02 in y, so the hypot is the distance between
  // two points three steps apart, about 0.067, and the result is about 0.0208.
  EXPECT_NEAR(c.tail[12], 0.31f * std::hypot(0.03f, 0.06f), 1e-6);
  EXPECT_EQ(c.segments[3].count, 5);
  EXPECT_EQ(c.segments[7].count, 0);
  EXPECT_EQ(c.segments[9].count, 0);  // face type 1: not taken from part 6
  // Eyelids: samples at whole steps are the outline points themselves.
  const CharaSegment& s0 = c.segments[16];
  const CharaSegment& s1 = c.segments[17];
  EXPECT_EQ(s0.count, 22);
  EXPECT_FLOAT_EQ(s0.xy[0][0], parts.p[4].xy[0][0]);    // A0
  EXPECT_FLOAT_EQ(s0.xy[10][0], parts.p[4].xy[5][0]);   // A10 = t 5
  EXPECT_FLOAT_EQ(s0.xy[11][0], parts.p[4].xy[11][0]);  // A22 = t 11
  EXPECT_FLOAT_EQ(s1.xy[0][0], parts.p[5].xy[5][0]);    // B10 = t 5
  EXPECT_FLOAT_EQ(s1.xy[11][1], parts.p[5].xy[6][1]);   // B12 = t 6
  // Slots 24 and 26 lie past the 22 counted points yet carry values of their own, so copying a
  // segment by its count would lose them.
  EXPECT_FLOAT_EQ(s1.xy[24][0], 0.01f);
  EXPECT_FLOAT_EQ(s1.xy[26][1], 0.039215688f);
  EXPECT_FLOAT_EQ(s0.xy[27][0], 0.0f);

  // The same structure is filled again with face type 0, which does take segment 9 from part 6.
  readFaceCharaText(1, &c, 0, parts.p, {0.2f, 0.8f, 0.1f, 0.4f});
  EXPECT_FLOAT_EQ(c.tail[11], 80.0f);
  EXPECT_EQ(c.segments[9].count, parts.p[6].count);
  EXPECT_FLOAT_EQ(c.segments[16].xy[24][1], 0.12f);
}

TEST(ModelRecord, RoundTripWithOneExpression) {
  Parts parts;
  CharaData c;
  readFaceCharaText(0, &c, 1, parts.p, {0.2f, 0.8f, 0.1f, 0.4f});
  CharaRect rect{{1, 2, 3, 4, 5, 6, 7, 8}};
  ExprData e{};
  e.value = 0.75f;
  e.enabled = 1;
  e.entries[15] = {3, {1, 2, 3, 4, 5, 6, 7}};
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  ASSERT_EQ(writeModelRecord(1, &c, &rect, &e, 1, &bytes, &size), 1);
  // Expressions start at 4864 and take 528 bytes each; the layer word follows at 5392, and the
  // record ends 16 bytes after that word's start.
  EXPECT_EQ(size, 5408u);
  EXPECT_EQ(std::memcmp(bytes, "VELM", 4), 0);
  EXPECT_EQ(bytes[16], 2);
  EXPECT_EQ(bytes[4800], 1);
  uint32_t layer;
  std::memcpy(&layer, bytes + 5392, 4);
  EXPECT_EQ(layer, 0u);
  float value;
  std::memcpy(&value, bytes + 4864, 4);  // expression 0 at its slot
  EXPECT_FLOAT_EQ(value, 0.75f);

  ModelRecord r;
  ASSERT_EQ(readModelRecord(bytes, size, &r), 1);
  EXPECT_EQ(r.faceType, 1);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(std::memcmp(&r.chara, &c, sizeof c), 0);
  EXPECT_EQ(std::memcmp(&r.rect, &rect, sizeof rect), 0);
  EXPECT_EQ(std::memcmp(&r.expressions[0], &e, sizeof e), 0);
  releaseModelRecord(&r);
  std::free(bytes);
}

// Each case spoils one word of a good two-expression record, or shortens its stated size, and the
// reader must refuse it without leaving an expression array.
TEST(ModelRecord, RefusesDamagedRecords) {
  CharaData c{};
  CharaRect rect{};
  ExprData e[2] = {};
  unsigned char* good = nullptr;
  unsigned size = 0;
  ASSERT_EQ(writeModelRecord(1, &c, &rect, e, 2, &good, &size), 1);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    size_t size;
  };
  // On a little-endian machine the bad magic reads "XELM", one letter off. Count 129 exceeds the
  // limit of 128, while 3 is within it but more than this record has room for. A segment takes up
  // to 32 points, so 33 fails.
  const Case cases[] = {
      {"bad magic", 0, 0x4D4C4558u, size},
      {"wrong version", 16, 3, size},
      {"short", 0, 0, 4000},
      {"count past its slots", 4800, 129, size},
      {"count past the end", 4800, 3, size},
      {"layers", 4864 + 2 * 528, 1, size},
      {"segment count", 48 + 260 * 4, 33, size},
  };
  for (const Case& k : cases) {
    // A fresh copy for each case keeps one case's damage out of the next.
    std::vector<unsigned char> bytes(good, good + size);
    if (std::strcmp(k.what, "short") != 0) std::memcpy(bytes.data() + k.at, &k.value, 4);
    ModelRecord r{};
    EXPECT_EQ(readModelRecord(bytes.data(), k.size, &r), 0) << k.what;
    EXPECT_EQ(r.expressions, nullptr);
  }
  // The array has only two expressions, so the writer has to turn down 129 before reading them.
  EXPECT_EQ(writeModelRecord(1, &c, &rect, e, 129, &good, &size), 0);
  std::free(good);
}

TEST(ExprText, VersionAndCountTable) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "faceanim";
  struct Case {
    std::string header;
    int count;
    bool titles;
    bool accepted;
  };
  // Headerless, version 1 and version 2 texts are tested with 16 expressions as the accepted
  // count; versions 3 and 4 also take small counts, but not 0 or 129.
  const Case cases[] = {
      {"", 16, false, true},
      {"faceanim:1\n15\n", 15, false, false},
      {"faceanim:1\n16\n", 16, false, true},
      {"faceanim:2\n16\n", 16, true, true},
      {"faceanim:2\n3\n", 3, true, false},
      {"faceanim:3\n1\n", 1, true, true},
      {"faceanim:4\n2\n", 2, true, true},
      {"faceanim:3\n0\n", 0, true, false},
      {"faceanim:3\n129\n", 129, true, false},
      {"faceanim:5\n16\n", 16, true, false},
      {"faceanim:0\n16\n", 16, false, false},
  };
  for (const Case& c : cases) {
    writeText(path, c.header + exprBody(c.count, c.titles));
    ExprData* e = nullptr;
    int n = -1;
    CharaRect rect;
    const int ok = readExprText(0, path.c_str(), &e, &n, &rect);
    EXPECT_EQ(ok, c.accepted ? 1 : 0) << c.header;
    if (!ok) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(e[0].enabled, 1);
    // The text has no enabled flag: the reader sets it, and expression 4 comes out disabled.
    if (n > 4) {
      EXPECT_EQ(e[4].enabled, 0);
    }
    EXPECT_FLOAT_EQ(e[n - 1].value, n - 1 + 0.5f);
    const bool v4 = c.header.rfind("faceanim:4", 0) == 0;
    // Before version 4 the type numbers are translated on reading: 1, 2, 3, 7 become 3, 1, 2, 0.
    // Version 4 keeps them as written.
    const int expected[4] = {v4 ? 1 : 3, v4 ? 2 : 1, v4 ? 3 : 2, v4 ? 7 : 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e[0].entries[k].type, expected[k]) << c.header;
    EXPECT_FLOAT_EQ(e[0].entries[0].v[6], 6.0f);
    std::free(e);
  }
}

TEST(ExprText, HeaderlessFileIsReadFromItsStart) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "faceanim";
  writeText(path, exprBody(16, false));
  ExprData* e = nullptr;
  int n = 0;
  CharaRect rect;
  ASSERT_EQ(readExprText(0, path.c_str(), &e, &n, &rect), 1);
  // Reading order 7, 5, 3, 1, 6, 4, 2, 0: the first number lands in element 7.
  EXPECT_FLOAT_EQ(rect.v[7], 0.1f);
  EXPECT_FLOAT_EQ(rect.v[5], 0.2f);
  EXPECT_FLOAT_EQ(rect.v[0], 0.8f);
  std::free(e);

  // The first 300 characters hold the rectangle, one value and thirteen whole entries, and end
  // inside the fourteenth, after six of its eight numbers.
  writeText(path, exprBody(16, false).substr(0, 300));  // a number missing
  EXPECT_EQ(readExprText(0, path.c_str(), &e, &n, &rect), 0);
  EXPECT_EQ(readExprText(0, (dir.path() + "missing").c_str(), &e, &n, &rect), 0);
}

// Values such as 1/3 and 1/7 have no exact decimal form, so the byte comparison demands enough
// digits in the text to restore the same float. Version 0 means the headerless form here, since
// the reader refuses a header with that number.
TEST(ExprText, WriterRoundTripsEveryVersion) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "faceanim";
  std::vector<ExprData> expressions(16);
  for (int e = 0; e < 16; ++e) {
    expressions[e].value = 0.1f * e + 1.0f / 3;
    // Expression 4 must start disabled, as the reader returns it so and the comparison covers the
    // flag.
    expressions[e].enabled = e == 4 ? 0 : 1;
    for (int n = 0; n < kExprEntries; ++n) {
      // Types stay within 0 to 3, the values that reading an older version can yield.
      expressions[e].entries[n].type = (e + n) % 4;
      for (int v = 0; v < kExprValues; ++v) expressions[e].entries[n].v[v] = 1.0f / (1 + e + n + v);
    }
  }
  const CharaRect rect{{0.6f, 0.53f, 0.4f, 0.53f, 0.58f, 0.31f, 0.42f, 1.0f / 7}};
  for (int version = 0; version <= 4; ++version) {
    ASSERT_EQ(writeExprText(path.c_str(), version, expressions.data(), 16, &rect), 1) << version;
    ExprData* back = nullptr;
    int n = 0;
    CharaRect r;
    ASSERT_EQ(readExprText(0, path.c_str(), &back, &n, &r), 1) << version;
    ASSERT_EQ(n, 16);
    EXPECT_EQ(std::memcmp(&r, &rect, sizeof r), 0) << version;
    EXPECT_EQ(std::memcmp(back, expressions.data(), 16 * sizeof(ExprData)), 0) << version;
    std::free(back);
  }
  EXPECT_EQ(writeExprText(path.c_str(), 0, expressions.data(), 3, &rect), 0);
  EXPECT_EQ(writeExprText(path.c_str(), 5, expressions.data(), 16, &rect), 0);
}

// The path from text file to stored record; a missing text must fail and leave the container
// without a record, which getVLB reports as 2.
TEST(ModelRecord, BuildStoresTheRecordInTheContainer) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "faceanim";
  writeText(path, "faceanim:3\n2\n" + exprBody(2, true));
  Parts parts;
  faceBinMem container;
  ASSERT_EQ(buildModelRecord(path.c_str(), 1, parts.p, {0.2f, 0.8f, 0.1f, 0.4f}, &container), 1);
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  ASSERT_EQ(container.getVLB(&bytes, &size), 0);
  EXPECT_EQ(size, modelRecordSize(2));
  ModelRecord r;
  ASSERT_EQ(readModelRecord(bytes, size, &r), 1);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.chara.segments[16].count, 22);
  releaseModelRecord(&r);
  std::free(bytes);

  faceBinMem empty;
  EXPECT_EQ(buildModelRecord((dir.path() + "missing").c_str(), 1, parts.p, {0.2f, 0.8f, 0.1f, 0.4f}, &empty), 0);
  EXPECT_EQ(empty.getVLB(&bytes, &size), 2);
}

}  // namespace
