/*
 * Checks how command lines become RunnerOptions: the scripted events, the defaults that depend on
 * the mode, and the refusal of malformed values. Both tests go through one helper that builds the
 * argument array.
 */
#include "host/desktop/runner_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The arguments are taken by value because the program name is inserted at index 0, where argv
// holds it; the options start after it.
bool parse(std::vector<const char*> args, desktop::RunnerOptions* options, std::string* error) {
  args.insert(args.begin(), "quindle-desktop");
  return desktop::parseRunnerOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), options, error);
}

TEST(RunnerOptions, ScriptsAndSizes) {
  desktop::RunnerOptions options;
  std::string error;
  ASSERT_TRUE(parse({"--headless", "--click", "12:100.5,200", "--screenshot", "30:/tmp/a.png", "--end-dialog", "yes",
                     "--server", "http://example.test:8080", "--verbose", "--back", "40", "--back", "90"},
                    &options, &error))
      << error;
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.width, 720);
  EXPECT_EQ(options.height, 1280);
  // A headless run has no window to close, so it gets a limit of 600 frames by default.
  EXPECT_EQ(options.frames, 600);
  ASSERT_EQ(options.clicks.size(), 1u);
  EXPECT_EQ(options.clicks[0].frame, 12);
  EXPECT_FLOAT_EQ(options.clicks[0].x, 100.5f);
  ASSERT_EQ(options.shots.size(), 1u);
  EXPECT_EQ(options.shots[0].path, "/tmp/a.png");
  EXPECT_TRUE(options.endDialogAnswer);
  EXPECT_EQ(options.serverUrl, "http://example.test:8080");
  EXPECT_TRUE(options.verbose);
  EXPECT_EQ(options.backKeys, (std::vector<int>{40, 90}));

  desktop::RunnerOptions window;
  ASSERT_TRUE(parse({"--size", "300x500"}, &window, &error));
  EXPECT_EQ(window.width, 300);
  EXPECT_EQ(window.frames, 0);  // until the window closes
}

TEST(RunnerOptions, MalformedOptionsAreRefused) {
  // Some values are nearly right: 4x4 has the proper form but is too small, and 1:2,3z has text
  // left over after a valid number.
  const std::vector<std::vector<const char*>> cases = {
      {"--bogus"},           {"--frames"},        {"--frames", "-3"},      {"--size", "10x"},
      {"--size", "4x4"},     {"--click", "1:2"},  {"--click", "x:1,2"},    {"--click", "1:2,3z"},
      {"--screenshot", "5"}, {"--end-dialog", "maybe"},
  };
  for (const auto& args : cases) {
    desktop::RunnerOptions options;
    std::string error;
    EXPECT_FALSE(parse(args, &options, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
