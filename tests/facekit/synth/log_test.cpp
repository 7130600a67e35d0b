#include "facekit/synth/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/android/log.h"
#include "tests/support/log_capture.h"

namespace {

TEST(Log, OneErrorLineTaggedVli) {
  std::vector<testing_support::LogCapture::Line> lines;
  {
    testing_support::LogCapture log;
    velmora::Log::e("Vlsynth: invalid resource directory: %s\n", "/no/such/dir");
    lines = log.lines;
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(lines[0].tag, "VLI");
  EXPECT_EQ(lines[0].text, "Vlsynth: invalid resource directory: /no/such/dir\n");
}

}  // namespace
