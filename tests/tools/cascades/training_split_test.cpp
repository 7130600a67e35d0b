// The split's sides: held-out identities and drawings win over tuning, the
// tuning part exists only when asked for, takes whole identities, and is
// not the held-out hash again (which would leave it empty).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/cascades/training_split.h"

namespace cascades {
namespace {

Split splitOf(const std::string& text) {
  // One file per test: ctest runs the tests of this binary side by side.
  const std::string path = testing::TempDir() + "/split_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return readSplit(path);
}

TEST(TrainingSplit, SidesOfNamedPhotos) {
  const Split split = splitOf("face clm_obama4_crop  # held\ndrawing clmdoc_emotions\ntune-one-in 1\n");
  struct Case {
    const char* stem;
    bool tuning;
    Side side;
  } cases[] = {
      {"clm_obama4_crop", true, Side::kHeldOut},
      {"clm_obama4_crop", false, Side::kHeldOut},
      {"clmdoc_emotions_3", true, Side::kNone},
      {"clm_walter2_crop", true, Side::kTuning},
      {"clm_walter2_crop", false, Side::kTraining},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split.faceSide(c.stem, c.tuning), c.side) << c.stem << " tuning " << c.tuning;
  }
  EXPECT_EQ(split.noFaceSide("sk_coffee", true), Side::kTuning);
  EXPECT_EQ(split.noFaceSide("sk_coffee", false), Side::kTraining);
}

TEST(TrainingSplit, TuningTakesWholeIdentities) {
  const Split split = splitOf("tune-one-in 2\n");
  const Side first = split.faceSide("clm_franck_00000", true);
  for (int i = 1; i < 50; ++i) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "clm_franck_%05d", i);
    EXPECT_EQ(split.faceSide(stem, true), first) << stem;
  }
}

TEST(TrainingSplit, TuningPartIsNotTheHeldOutHashAgain) {
  const Split split = splitOf("nofaces-one-in 3\ntune-one-in 3\n");
  int held = 0;
  int tuned = 0;
  for (int i = 0; i < 300; ++i) {
    const Side s = split.noFaceSide("photo_" + std::to_string(i), true);
    held += s == Side::kHeldOut;
    tuned += s == Side::kTuning;
  }
  EXPECT_GT(held, 60);
  EXPECT_GT(tuned, 40);
  EXPECT_LT(tuned, 100);
}

}  // namespace
}  // namespace cascades
