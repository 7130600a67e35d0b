/*
 * Checks that cascade records survive encoding to bytes and reading back, and that the reader
 * refuses damaged bytes while the writer refuses unsound records. Records come from
 * makeRandomCascade with fixed seeds, so a failure repeats. The damage tests encode a good record,
 * then cut, patch or extend its 32-bit words in memory and hand the bytes to
 * readMachineParamMemory; the round-trip and writer tests go through real files in a temporary
 * directory. The patched word indices depend on the stage sizes {2, 3} and, for the real kind, on
 * 8 bins.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/machine_param_reader.h"
#include "facekit/finder/machine_param_writer.h"
#include "platform/android/log.h"
#include "tests/facekit/finder/cascade_fixtures.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using finder_test::Cascade;
using finder_test::makeRandomCascade;

std::vector<unsigned char> encode(const machineParam& m) {
  std::vector<unsigned char> bytes(machineParamFileSize(&m));
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(encodeMachineParam(&m, bytes.data(), bytes.size()), 0);
  return bytes;
}

// Overwrites one word in little-endian order, so index 6 replaces bytes 24 to 27. The assertion
// leaves only this helper; the calling test runs on with the bytes unpatched.
void setWord(std::vector<unsigned char>& bytes, size_t index, int32_t value) {
  ASSERT_LE(4 * index + 4, bytes.size());
  const uint32_t w = uint32_t(value);
  for (int b = 0; b < 4; ++b) bytes[4 * index + b] = static_cast<unsigned char>(w >> (8 * b));
}

// Here a is the record as written and b the one read back. Kind and counts are asserted first
// because they set the array lengths compared below: with unequal counts the comparisons could run
// past the shorter array.
void expectSameCascade(const machineParam& a, const machineParam& b) {
  ASSERT_EQ(a.kind, b.kind);
  ASSERT_EQ(a.nStages, b.nStages);
  ASSERT_EQ(a.nWeak, b.nWeak);
  EXPECT_EQ(a.winW, b.winW);
  EXPECT_EQ(a.winH, b.winH);
  EXPECT_EQ(a.winArea, b.winW * b.winH);
  EXPECT_EQ(a.keyX, b.keyX);
  EXPECT_EQ(a.keyY, b.keyY);
  EXPECT_EQ(a.parentThr, b.parentThr);
  // Compares bytes, not values, so any changed bit in an element fails. The count is in elements:
  // stages {3, 5, 8} give nWeak 16 and 64 coordinates.
  auto same = [](const auto* x, const auto* y, int64_t n) {
    return std::memcmp(x, y, sizeof(*x) * size_t(n)) == 0;
  };
  EXPECT_TRUE(same(a.weakPerStage, b.weakPerStage, a.nStages));
  EXPECT_TRUE(same(a.stageThr, b.stageThr, a.nStages));
  EXPECT_TRUE(same(a.prevThr, b.prevThr, a.nStages));
  EXPECT_TRUE(same(a.coord, b.coord, int64_t(a.nWeak) * 4));
  if (a.kind == kCascadeDiscrete) {
    EXPECT_EQ(a.parentWeight, b.parentWeight);
    EXPECT_TRUE(same(a.prevWeight, b.prevWeight, a.nStages));
    EXPECT_TRUE(same(a.alpha, b.alpha, a.nWeak));
    EXPECT_TRUE(same(a.thr, b.thr, a.nWeak));
    EXPECT_TRUE(same(a.polarity, b.polarity, a.nWeak));
    EXPECT_EQ(b.table, nullptr);
  } else {
    EXPECT_EQ(a.nbins, b.nbins);
    EXPECT_EQ(a.range, b.range);
    EXPECT_EQ(a.shift, b.shift);
    EXPECT_TRUE(same(a.table, b.table, int64_t(a.nWeak) * a.nbins));
    EXPECT_EQ(b.alpha, nullptr);
  }
  // Holds even though the round-trip test passes a parent record to the reader. The scaledCoord
  // buffer below must exist after a read, but its contents are not compared.
  EXPECT_EQ(b.parent, nullptr);
  EXPECT_NE(b.scaledCoord, nullptr);
}

TEST(CascadeFile, RoundTripsBothKindsThroughAFile) {
  testing_support::TempDir dir;
  for (int kind : {kCascadeDiscrete, kCascadeReal}) {
    Cascade written;
    makeRandomCascade(&written.m, kind, {3, 5, 8}, 20, 22, 11 + kind);
    const std::string path = dir.path() + "cascade" + std::to_string(kind);
    ASSERT_EQ(writeMachineParam(&written.m, path.c_str()), 0);
    Cascade read;
    machineParam parent{};
    ASSERT_EQ(readMachineParamInherit(&read.m, path.c_str(), &parent), kReadOk);
    expectSameCascade(written.m, read.m);
  }
}

TEST(CascadeFile, WordLayoutOfTheSmallestKinds) {
  Cascade discrete;
  makeRandomCascade(&discrete.m, kCascadeDiscrete, {1, 1}, 20, 20, 1);
  const std::vector<unsigned char> bytes = encode(discrete.m);
  // Two stages of one weak classifier each: nWeak is word 17, six words of alpha, thr and polarity
  // follow, nCoord is word 24 and the 2 x 4 coordinates end at word 32, hence 33 words.
  EXPECT_EQ(bytes.size(), 33u * 4);
  EXPECT_EQ(bytes[0], 0);
  Cascade real;
  makeRandomCascade(&real.m, kCascadeReal, {1, 1}, 20, 20, 1, 16);
  // No prevWeight, parentWeight, alpha, thr, polarity; three header words
  // more; one table row of 16 per weak classifier.
  EXPECT_EQ(machineParamFileSize(&real.m), (33u - 2 - 1 - 6 + 3 + 32) * 4);
}

TEST(CascadeFile, MissingFileGivesOneAndTheMessage) {
  Cascade c;
  // Capture has to start before the read, since the message is checked on standard output as exact
  // text, newline included.
  testing::internal::CaptureStdout();
  EXPECT_EQ(readMachineParamInherit(&c.m, "/nonexistent/pbeyemachineparam", nullptr),
            kReadCannotOpen);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cannot open /nonexistent/pbeyemachineparam\n");
  EXPECT_EQ(c.m.coord, nullptr);
}

// Every prefix of a good file is refused, so the reader never reads past.
TEST(CascadeFile, RefusesEveryShortPrefix) {
  for (int kind : {kCascadeDiscrete, kCascadeReal}) {
    Cascade good;
    makeRandomCascade(&good.m, kind, {2, 3}, 20, 20, 5, 8);
    const std::vector<unsigned char> bytes = encode(good.m);
    // Steps by single bytes from length 0, so cuts inside a word are covered too. The full length
    // is left out because that one is valid.
    for (size_t len = 0; len < bytes.size(); ++len) {
      Cascade c;
      ASSERT_EQ(readMachineParamMemory(&c.m, bytes.data(), len, "prefix"), kReadMalformed)
          << "kind " << kind << " length " << len;
      EXPECT_EQ(c.m.weakPerStage, nullptr);
    }
  }
}

TEST(CascadeFile, RefusesBadCountsCoordinatesBinsAndWindows) {
  // Kind 0 with stages {2, 3} (nWeak 5): nStages at word 6, stage sizes at
  // 7-8, nWeak at 9 + 4 x 2 = 17, nCoord at 17 + 1 + 15 = 33, coords from 34.
  // Kind 1 (8 bins): nbins 1, range 2, shift 3, window 4-5, nStages 9, stage
  // sizes 10-11, nWeak 10 + 3 x 2 + 1 = 17, nCoord 17 + 1 + 40 = 58.
  const struct {
    const char* what;
    int kind;
    // Word index and new value, applied in order to a good file. Some cases need two patches to
    // isolate one rule: stage sizes -1 and 6 still add up to 5, so only the sign is wrong. Others
    // sit just past a limit: stage sizes 2 + 4 = 6 exceed nWeak 5, and word 53, the last
    // coordinate, becomes 20 in a window of 20. For the bins, shift 2 gives 63 >> 2 = 15 and range
    // 65 gives 129 >> 3 = 16, both beyond bin 7.
    std::vector<std::pair<size_t, int32_t>> patches;
    bool grow;  // append a word
  } cases[] = {
      {"unknown kind", kCascadeDiscrete, {{0, 2}}, false},
      {"zero window width", kCascadeDiscrete, {{1, 0}}, false},
      {"zero window height", kCascadeDiscrete, {{2, 0}}, false},
      {"negative window", kCascadeDiscrete, {{1, -20}}, false},
      {"huge window", kCascadeDiscrete, {{1, 1 << 30}, {2, 1 << 30}}, false},
      {"key point below the window", kCascadeDiscrete, {{3, -1}}, false},
      {"key point far past the window", kCascadeDiscrete, {{4, 0x48000002}}, false},
      {"negative stage count", kCascadeDiscrete, {{6, -1}}, false},
      {"zero stage count", kCascadeDiscrete, {{6, 0}}, false},
      {"huge stage count", kCascadeDiscrete, {{6, 0x7FFFFFFF}}, false},
      {"negative weak count", kCascadeDiscrete, {{17, -5}}, false},
      {"huge weak count", kCascadeDiscrete, {{17, 0x40000000}}, false},
      {"negative stage size", kCascadeDiscrete, {{7, -1}, {8, 6}}, false},
      {"stage sizes past the weak count", kCascadeDiscrete, {{8, 4}}, false},
      {"nCoord not 4", kCascadeDiscrete, {{33, 3}}, false},
      {"x at the window width", kCascadeDiscrete, {{34, 20}}, false},
      {"negative y", kCascadeDiscrete, {{35, -1}}, false},
      {"second corner outside", kCascadeDiscrete, {{37 + 4 * 4, 20}}, false},
      {"bytes past the end", kCascadeDiscrete, {}, true},
      {"zero window height, real", kCascadeReal, {{5, 0}}, false},
      {"zero bins", kCascadeReal, {{1, 0}}, false},
      {"negative bins", kCascadeReal, {{1, -8}}, false},
      {"huge bins", kCascadeReal, {{1, 0x40000000}}, false},
      {"bins outside the table (shift)", kCascadeReal, {{3, 2}}, false},
      {"bins outside the table (range)", kCascadeReal, {{2, 65}}, false},
      {"zero range", kCascadeReal, {{2, 0}}, false},
      {"stage sizes past the weak count, real", kCascadeReal, {{11, 9}}, false},
      {"coordinate outside, real", kCascadeReal, {{59, 99}}, false},
  };
  for (const auto& c : cases) {
    Cascade good;
    makeRandomCascade(&good.m, c.kind, {2, 3}, 20, 20, 9, 8);
    if (c.kind == kCascadeReal) {
      good.m.range = 32;  // (2 x 32 - 1) >> 3 = 7: the last of 8 bins
      good.m.shift = 3;
    }
    std::vector<unsigned char> bytes = encode(good.m);
    {
      // The unpatched bytes must be accepted first; otherwise the refusal below could come from
      // the base record and not from the patch.
      Cascade ok;
      ASSERT_EQ(readMachineParamMemory(&ok.m, bytes.data(), bytes.size(), c.what), kReadOk)
          << c.what;
    }
    for (const auto& p : c.patches) setWord(bytes, p.first, p.second);
    if (c.grow) bytes.insert(bytes.end(), 4, 0);
    Cascade bad;
    EXPECT_EQ(readMachineParamMemory(&bad.m, bytes.data(), bytes.size(), c.what), kReadMalformed)
        << c.what;
    // A refused read must leave no coordinates behind in the record.
    EXPECT_EQ(bad.m.coord, nullptr) << c.what;
  }
}

// Random words overwritten: every file is either refused or read into a
// record the search can use (under the sanitizers: never read past).
TEST(CascadeFile, MutatedFilesAreRefusedOrSound) {
  // Silences the log for the 2000 reads below; it is switched back on at the end so that later
  // tests log as usual.
  android_log_set_quiet(1);
  std::mt19937 rng(17);
  for (int kind : {kCascadeDiscrete, kCascadeReal}) {
    Cascade good;
    makeRandomCascade(&good.m, kind, {2, 3}, 20, 20, 9, 8);
    const std::vector<unsigned char> original = encode(good.m);
    for (int trial = 0; trial < 1000; ++trial) {
      std::vector<unsigned char> bytes = original;
      const size_t words = bytes.size() / 4;
      for (int k = 0; k < 3; ++k) {
        // Half the values span all 32 bits, the other half lie in -8 to 55, near plausible counts
        // and coordinates, where a patched file has a better chance of getting past the first
        // checks.
        const int32_t value = (rng() & 1) ? int32_t(rng()) : int32_t(rng() % 64) - 8;
        setWord(bytes, rng() % words, value);
      }
      Cascade c;
      const int result = readMachineParamMemory(&c.m, bytes.data(), bytes.size(), "mutated");
      if (result == kReadOk) {
        // A null result means checkMachineParam found nothing to object to, so a mutation that
        // reads successfully must still yield a sound record.
        EXPECT_EQ(checkMachineParam(&c.m), nullptr);
      } else {
        EXPECT_EQ(result, kReadMalformed);
      }
    }
  }
  android_log_set_quiet(0);
}

TEST(CascadeFile, WriterRefusesAnUnsoundRecordAndKeepsTheOldFile) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "pbeyemachineparam";
  Cascade c;
  makeRandomCascade(&c.m, kCascadeDiscrete, {2}, 12, 12, 3);
  ASSERT_EQ(writeMachineParam(&c.m, path.c_str()), 0);
  // Valid x values for a window of 12 are 0 to 11, so 12 is the first one outside.
  c.m.coord[0] = 12;
  EXPECT_EQ(writeMachineParam(&c.m, path.c_str()), 1);
  Cascade read;
  ASSERT_EQ(readMachineParamInherit(&read.m, path.c_str(), nullptr), kReadOk);
  // The earlier file must still be readable and hold its old coordinate, which shows that the
  // refused write did not replace it.
  EXPECT_LT(read.m.coord[0], 12);
  // Makes the coordinate valid again, so that the failure below comes from the directory that does
  // not exist and not from the record.
  c.m.coord[0] = 0;
  EXPECT_EQ(writeMachineParam(&c.m, (dir.path() + "missing/dir/file").c_str()), 1);
}

}  // namespace
}  // namespace velmora
