/*
 * Checks the text formatters and the random draw against fixed expected values. The formatters
 * write into a string passed by the caller, so the tests hand them one with old text in it to
 * prove that it is replaced and not appended to. The time zone and the random source are
 * process-wide: a test that changes one puts it back before it ends.
 */
#include "game/state/text_util.h"

#include <climits>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "game/state/rand.h"

namespace {

TEST(TextUtilTest, DatesAndTimesInTheLocalZone) {
  // POSIX zone strings count west of Greenwich as positive, so "JST-9" is nine hours ahead of UTC.
  // tzset makes the C library take up the new value.
  setenv("TZ", "JST-9", 1);
  tzset();
  const int64_t t = 1393977600 + 7 * 60 + 2;  // 2014-03-05 09:07:02 JST
  std::string out = "old";
  TextUtil::formatYYYYMMDD(out, t);
  EXPECT_EQ(out, "20140305");
  TextUtil::formatDateTime(out, t);
  EXPECT_EQ(out, "2014/03/05 09:07:02");
  TextUtil::formatDate(out, t);
  EXPECT_EQ(out, "2014/03/05");
  TextUtil::formatTime(out, t);
  EXPECT_EQ(out, "09:07:02");
  // The value is above 2147483647, so a time cut to a signed 32-bit integer would print a wrong
  // year.
  TextUtil::formatDate(out, 4102444800);  // 2100-01-01 09:00 JST: past 32 bits
  EXPECT_EQ(out, "2100/01/01");
  unsetenv("TZ");
  tzset();
}

// Kanji units split a number into groups of four digits, and groups after the first keep their
// zeros: 100000000 becomes 1, 0000, 0000. Times work alike: 3725 is 3600 + 2 * 60 + 5, with
// leading zero units dropped. The -123.4 case guards against a comma straight after the minus
// sign.
TEST(TextUtilTest, Formatters) {
  struct Case {
    std::function<void(std::string&)> format;
    const char* expected;
  } cases[] = {
      {[](std::string& o) { TextUtil::formatTimeString(o, 3725); }, "1時間02分05秒"},
      {[](std::string& o) { TextUtil::formatTimeString(o, 125); }, "02分05秒"},
      {[](std::string& o) { TextUtil::formatTimeString(o, 3600); }, "1時間00分00秒"},
      {[](std::string& o) { TextUtil::formatTimeString(o, 59); }, "59秒"},
      {[](std::string& o) { TextUtil::formatTimeString(o, 0); }, "0秒"},
      {[](std::string& o) { TextUtil::formatTimeString(o, 360000); }, "100時間00分00秒"},
      {[](std::string& o) { TextUtil::seperateByKanji(o, 1234); }, "1234"},
      {[](std::string& o) { TextUtil::seperateByKanji(o, 12345); }, "1万2345"},
      {[](std::string& o) { TextUtil::seperateByKanji(o, 123456789); }, "1億2345万6789"},
      {[](std::string& o) { TextUtil::seperateByKanji(o, 100000000); }, "1億0000万0000"},
      {[](std::string& o) { TextUtil::seperateByKanji(o, ULLONG_MAX); }, "1844京6744兆0737億0955万1615"},
      {[](std::string& o) { TextUtil::seperateByKanji(o, 0); }, "0"},
      {[](std::string& o) { TextUtil::seperateByComma(o, 999); }, "999"},
      {[](std::string& o) { TextUtil::seperateByComma(o, 1000); }, "1,000"},
      {[](std::string& o) { TextUtil::seperateByComma(o, 1234567); }, "1,234,567"},
      {[](std::string& o) { TextUtil::seperateByComma(o, ULLONG_MAX); }, "18,446,744,073,709,551,615"},
      {[](std::string& o) { TextUtil::seperateByCommaF(o, 1234.56, 1); }, "1,234.6"},
      {[](std::string& o) { TextUtil::seperateByCommaF(o, -1234.5, 1); }, "-1,234.5"},
      {[](std::string& o) { TextUtil::seperateByCommaF(o, -123.4, 1); }, "-123.4"},
      {[](std::string& o) { TextUtil::seperateByCommaF(o, 1234567.0, 0); }, "1,234,567"},
      {[](std::string& o) { TextUtil::seperateByCommaF(o, 0.25, 2); }, "0.25"},
  };
  for (const Case& c : cases) {
    std::string out = "previous";
    c.format(out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(TextUtilTest, ReplaceNeverSearchesWhatItInserted) {
  std::string text = "a{t}";
  // The search goes on behind the inserted text; starting again at its beginning would find "{t}"
  // forever.
  TextUtil::replace(text, "{t}", "{t}{t}");
  EXPECT_EQ(text, "a{t}{t}");
  text = "xx";
  // An empty pattern matches everywhere, so it must leave the text as it is.
  TextUtil::replace(text, "", "y");
  EXPECT_EQ(text, "xx");
  text = "1-2-3";
  TextUtil::replace(text, "-", "");
  EXPECT_EQ(text, "123");
}

TEST(RandTest, EveryDrawStaysInsideItsRange) {
  Rand* rand = Rand::getInstance();
  // Draws are scaled from 0 .. 2^31 - 1 and the upper bound is exclusive: 6 * (2^31 - 1) / 2^31 is
  // just below 6 and gives 5. An empty range such as (5, 5) returns its lower bound.
  Rand::setSource([] { return 2147483647L; });  // the largest draw of lrand48
  EXPECT_EQ(rand->randomInt(0, 6), 5);
  EXPECT_EQ(rand->randomInt(0, 1), 0);
  EXPECT_EQ(rand->randomInt(5, 5), 5);
  EXPECT_EQ(rand->randomInt(0, 99), 98);
  // The width of this range, 2^32 - 1, does not fit an int, so the arithmetic must be wider.
  EXPECT_LT(rand->randomInt(INT_MIN, INT_MAX), INT_MAX);
  Rand::setSource([] { return 0L; });
  EXPECT_EQ(rand->randomInt(3, 9), 3);
  EXPECT_EQ(rand->randomInt(INT_MIN, INT_MAX), INT_MIN);
  Rand::setSource([] { return 1L << 30; });
  EXPECT_EQ(rand->randomInt(0, 10), 5);
  Rand::setSource(nullptr);
  // With the seed fixed the counts are the same on each run. 6000 draws over six values average
  // 1000, so 800 leaves room for normal spread.
  srand48(7);
  int seen[6] = {};
  for (int i = 0; i < 6000; ++i) {
    const int level = rand->randomInt(0, 6);
    ASSERT_GE(level, 0);
    ASSERT_LT(level, 6);
    ++seen[level];
  }
  for (int count : seen) EXPECT_GT(count, 800);
}

}  // namespace
