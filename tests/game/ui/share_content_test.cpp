// The share's text substitutions and rate text.
#include <gtest/gtest.h>

#include "game/ui/share_content.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

using ShareContentTest = ui_test::UiTest;

// Rounding must carry into the whole part: 12.96 gives 13.0, not 12.10. From 10,000 up the whole
// part is split with 万, so 123456.7 reads 12万3456.7.
TEST_F(ShareContentTest, TheRateIsRoundedToTenthsWithoutATenthOfTen) {
  struct Case {
    double rate;
    const char* text;
  } cases[] = {{12.34, "12.3"}, {12.96, "13.0"}, {0, "0.0"}, {0.05, "0.1"}, {123456.7, "12万3456.7"}};
  for (const Case& c : cases) EXPECT_EQ(shareRateText(c.rate), c.text) << c.rate;
}

// Three stars become the tap count, two the rate, and a single star stays. Replacing two stars
// first would turn "***" into "0.0*".
TEST_F(ShareContentTest, StarsAreReplacedLongestFirstAndOtherTextIsLeftAlone) {
  user()->setMouseCountByTap(5);
  EXPECT_EQ(buildShareContent().text, "MUBを育てています🐭✨ #Quindle");
  writeConfig(state_test::editedFixture([](picojson::object& root) {
    root["share_text"] = picojson::value(std::string("***/**/*"));
  }));
  // Drops the loaded game data so that the next call reads the rewritten config.
  GameData::destroyInstance();
  const ShareContent content = buildShareContent();
  EXPECT_EQ(content.text, "5/0.0/*");
  EXPECT_EQ(content.picture, "share_1.png");
  user()->setGatePurchased(1, true);
  EXPECT_EQ(buildShareContent().picture, "share_2.png");
}

}  // namespace
