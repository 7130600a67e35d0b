/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, including characters beyond
 * the basic plane and malformed input.
 */
#include <gtest/gtest.h>

#include "platform/android/jni_helper.h"

namespace {

using android_host::utf16ToUtf8;
using android_host::utf8ToUtf16;

TEST(Utf, RoundTripsAcrossPlanes) {
  const std::string texts[] = {"", "abc", "ねこ", "猫がきた!", "\xF0\x9F\x90\xB1 cat", "mix \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"};
  for (const auto& text : texts) EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text) << text;
}

TEST(Utf, EmojiBecomesSurrogatePair) {
  // Subtracting 0x10000 leaves 0xF431. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x31, to 0xDC00, which gives the pair below.
  std::u16string wide = utf8ToUtf16("\xF0\x9F\x90\xB1");  // U+1F431
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], 0xD83D);
  EXPECT_EQ(wide[1], 0xDC31);
}

TEST(Utf, MalformedInputBecomesReplacement) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},                 // truncated sequence at the end
      {"\xC0\xAF", u"\uFFFD"},         // overlong '/': one replacement per sequence
      {"\xED\xA0\x80", u"\uFFFD"},   // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out);
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

}  // namespace
