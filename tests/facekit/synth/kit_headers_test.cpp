// The kit builds as one: a generated file beside this one includes every
// header under facekit/, and this file includes the stage headers that once
// defined the same names, so a clash fails the build.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "facekit/finder/st_image.h"
#include "facekit/limits.h"
#include "facekit/log_tags.h"
#include "facekit/synth/log.h"
#include "facekit/synth/vl_synth.h"
#include "facekit/synth/vlm_image.h"

namespace {

TEST(KitHeaders, OneLimitAndOneTagPerStage) {
  static_assert(std::is_same_v<decltype(velmora::kMaxImagePixels), const int64_t>);
  EXPECT_EQ(velmora::kMaxImagePixels, int64_t(8192) * 8192);
  EXPECT_EQ(std::string(velmora::kLogTagSynth), "VLI");
  EXPECT_NE(std::string(velmora::kLogTagFinder), velmora::kLogTagSynth);
}

}  // namespace
