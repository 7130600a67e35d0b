/*
 * Checks what the log functions hand to an installed sink and what they print on the error stream.
 * The sink, its user pointer and the minimum priority are global to the process, so each test
 * installs its own collector and puts the settings back before its local vector goes away.
 */
#include "platform/android/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sink itself is what is tested here, so these tests install it by hand.
struct Line {
  int priority;
  std::string tag, text;
};

// The user pointer is the vector given when the sink was set. Tag and text are copied into
// strings, so the lines stay readable after the log call returns.
void collect(int priority, const char* tag, const char* text, void* user) {
  static_cast<std::vector<Line>*>(user)->push_back({priority, tag, text});
}

TEST(AndroidLog, SinkSeesTagPriorityAndFormattedText) {
  std::vector<Line> lines;
  android_log_set_sink(collect, &lines);
  android_log_print(ANDROID_LOG_ERROR, "VLI", "code %d in %s", -4, "synth");
  // Null tag and text must reach the sink as empty strings, since collect builds a std::string
  // from each and that may not be given null.
  android_log_write(ANDROID_LOG_INFO, nullptr, nullptr);
  android_log_set_sink(nullptr, nullptr);
  android_log_write(ANDROID_LOG_INFO, "after", "not seen");

  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(lines[0].tag, "VLI");
  EXPECT_EQ(lines[0].text, "code -4 in synth");
  EXPECT_EQ(lines[1].tag, "");
  EXPECT_EQ(lines[1].text, "");
}

// The error stream shows information and above unless a verbose run asks
// for everything; the sink sees every line either way.
TEST(AndroidLog, TheStreamLeavesOutDebugLinesUnlessAskedFor) {
  std::vector<Line> lines;
  android_log_set_sink(collect, &lines);
  testing::internal::CaptureStderr();
  android_log_write(ANDROID_LOG_DEBUG, "t", "host call");
  android_log_write(ANDROID_LOG_INFO, "t", "started");
  const std::string quiet = testing::internal::GetCapturedStderr();
  // The limit applies to the stream alone: the first debug line is missing from the quiet capture,
  // yet all three lines reach the sink.
  android_log_set_min_priority(ANDROID_LOG_VERBOSE);
  testing::internal::CaptureStderr();
  android_log_write(ANDROID_LOG_DEBUG, "t", "host call");
  const std::string verbose = testing::internal::GetCapturedStderr();
  android_log_set_min_priority(ANDROID_LOG_INFO);
  android_log_set_sink(nullptr, nullptr);
  EXPECT_EQ(quiet, "I/t: started\n");
  EXPECT_EQ(verbose, "D/t: host call\n");
  EXPECT_EQ(lines.size(), 3u);
}

TEST(AndroidLog, LongTextIsCutNotOverrun) {
  std::vector<Line> lines;
  android_log_set_sink(collect, &lines);
  std::string big(10000, 'x');
  android_log_print(ANDROID_LOG_WARN, "t", "%s", big.c_str());
  android_log_set_sink(nullptr, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text.size(), 3999u);
}

}  // namespace
