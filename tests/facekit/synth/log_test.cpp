/*
 * Catches what Log::e passes to the platform log and checks that one call gives one error line
 * with its tag, its filled-in text and its newline.
 */
#include "facekit/synth/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/android/log.h"

namespace {

struct Line {
  int priority;
  std::string tag, text;
};

void collect(int priority, const char* tag, const char* text, void* user) {
  static_cast<std::vector<Line>*>(user)->push_back({priority, tag, text});
}

TEST(Log, OneErrorLineTaggedVli) {
  std::vector<Line> lines;
  android_log_set_quiet(1);
  android_log_set_sink(collect, &lines);
  velmora::Log::e("Vlsynth: invalid resource directory: %s\n", "/no/such/dir");
  // Unhooked before the checks, because the sink points at a local vector.
  android_log_set_sink(nullptr, nullptr);
  android_log_set_quiet(0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(lines[0].tag, "VLI");
  EXPECT_EQ(lines[0].text, "Vlsynth: invalid resource directory: /no/such/dir\n");
}

}  // namespace
