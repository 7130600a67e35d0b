// Text layout with FreeType and the label's rebuild rules, without GL.
#include "platform/engine/text_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/autorelease_pool.h"
#include "platform/engine/label.h"
#include "platform/engine/line_break.h"

namespace {

using engine::RasterizedText;
using engine::TextHAlignment;
using engine::TextLayout;

// The tests that draw text need this font installed on the machine that runs them.
const char kFont[] = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf";

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After a
// failure the caller still gets whatever is in the result, and the test is marked as failed.
RasterizedText rasterize(const std::string& text, TextLayout layout) {
  RasterizedText out;
  std::string error;
  EXPECT_TRUE(engine::rasterizeText(kFont, text, layout, &out, &error)) << error;
  return out;
}

// Columns that hold any ink.
std::pair<int, int> inkColumns(const RasterizedText& t) {
  // These starting values survive when no pixel counts, so a blank picture gives {width, -1}; a
  // caller can test the second value for -1.
  int first = t.width, last = -1;
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      // Coverage is one byte a pixel, row after row. Values up to 64 are passed over, so faint
      // antialiased edges do not widen the range.
      if (t.alpha[static_cast<size_t>(y) * t.width + x] > 64) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

// Malformed input gives one U+FFFD for each bad byte, not one for each sequence: the two bytes of
// the cut-off character give two marks, the three of the surrogate three. Valid bytes combine as
// usual: E3 81 AD gives 0x3000 + 0x40 + 0x2D = U+306D.
TEST(TextLayout, Utf8DecodingReplacesInvalidBytes) {
  struct Case {
    std::string text;
    std::u32string expected;
  } cases[] = {
      {"a\xE3\x81\xAD", U"a\u306D"},
      {"\xF0\x9F\x90\xB1", U"\U0001F431"},
      {"\xFF", U"\uFFFD"},
      {"\xE3\x81", U"\uFFFD\uFFFD"},          // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got = engine::decodeUtf8(c.text);
    EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected) << c.text;
  }
}

TEST(TextLayout, JapaneseWrapsBetweenCharactersAndLatinAtSpaces) {
  TextLayout layout;
  layout.fontSize = 24;
  RasterizedText one = rasterize("通信エラーが発生しました", layout);
  EXPECT_EQ(one.lineCount, 1);
  // The text has 12 characters, about 288 pixels at size 24; 240 leaves room for the font's own
  // metrics.
  EXPECT_GT(one.width, 24 * 10);
  EXPECT_NE(inkColumns(one).second, -1);

  // The box is 108 pixels wide: four full-width characters take 96, a fifth would need 120.
  layout.width = 24 * 4.5f;
  RasterizedText wrapped = rasterize("通信エラーが発生しました", layout);
  // "ー" may not start a line: "ラ" goes along with it.
  EXPECT_EQ(wrapped.lines, (std::vector<std::u32string>{U"通信エ", U"ラーが発", U"生しまし", U"た"}));
  EXPECT_EQ(wrapped.lineCount, 4);
  // A wrapped text is as wide as its box, 108, not as its longest line.
  EXPECT_EQ(wrapped.width, static_cast<int>(std::ceil(layout.width)));
  EXPECT_EQ(wrapped.height, one.height * 4);

  // With width 0 lines break at newlines alone, and the trailing newline opens an empty third
  // line.
  layout.width = 0;
  EXPECT_EQ(rasterize("一行目\n二行目\n", layout).lineCount, 3);

  RasterizedText word = rasterize("cats", layout);
  // One word fits with 4 pixels to spare, two words and a space do not, so the break falls at the
  // space.
  layout.width = static_cast<float>(word.width) + 4;
  EXPECT_EQ(rasterize("cats cats", layout).lineCount, 2);
  // A word longer than the width breaks inside it.
  layout.width = static_cast<float>(word.width) / 2;
  // How many letters fit in half the word depends on the glyphs, so just a lower bound is checked.
  EXPECT_GE(rasterize("cats", layout).lineCount, 2);
}

// Japanese line breaking: no line starts with a closing mark or ends with
// an opening bracket; the break moves back, carrying characters over.
TEST(TextLayout, NoLineStartsWithAClosingMarkOrEndsWithAnOpeningBracket) {
  TextLayout layout;
  layout.fontSize = 24;
  layout.width = 24 * 3.5f;  // three full-width characters to a line
  // In the first case three characters fit, which would leave "。" to start the second line. The
  // break moves back by one and "う" goes along, giving "あい", "う。え", "お". In the third case the
  // first line would end with "「", so the bracket itself moves down.
  const struct {
    const char* text;
    std::vector<std::u32string> lines;
  } cases[] = {
      {"あいう。えお", {U"あい", U"う。え", U"お"}},
      {"あいう、」えお", {U"あい", U"う、」", U"えお"}},
      {"あい「うえ」", {U"あい", U"「う", U"え」"}},
      {"あいうっかり", {U"あい", U"うっか", U"り"}},
      {"あいうえおか", {U"あいう", U"えおか"}},  // nothing to move
      {"。。。。。", {U"。。。", U"。。"}},  // no break keeps the rules: as before
  };
  for (const auto& c : cases) {
    RasterizedText t = rasterize(c.text, layout);
    EXPECT_EQ(t.lines, c.lines) << c.text;
  }
  // The rule functions are also asked directly, which covers marks the wrapped samples leave out,
  // such as "！" and "『".
  for (char32_t closing : {U'。', U'、', U'」', U'！', U'？', U'ー', U'ゃ', U'ッ'}) {
    EXPECT_FALSE(engine::mayStartLine(closing));
  }
  for (char32_t opening : {U'「', U'『', U'（', U'【'}) EXPECT_FALSE(engine::mayEndLine(opening));
  EXPECT_TRUE(engine::mayStartLine(U'あ'));
  EXPECT_TRUE(engine::mayEndLine(U'。'));
}

TEST(TextLayout, AlignmentPlacesTheLineInTheBox) {
  TextLayout layout;
  layout.fontSize = 20;
  // The box is far wider than the text, so the ink ranges for left and right cannot overlap and
  // the limits 100 and 200 can be loose.
  layout.width = 300;
  layout.hAlign = TextHAlignment::Left;
  auto left = inkColumns(rasterize("ABC", layout));
  layout.hAlign = TextHAlignment::Right;
  auto right = inkColumns(rasterize("ABC", layout));
  layout.hAlign = TextHAlignment::Center;
  auto centre = inkColumns(rasterize("ABC", layout));
  EXPECT_LT(left.second, 100);
  EXPECT_GT(right.first, 200);
  // Measures the middle of the ink, which may sit a few pixels off the middle of the line because
  // glyphs carry blank space at their sides; hence the tolerance of 6.
  EXPECT_NEAR((centre.first + centre.second) / 2.0, 150, 6);
}

TEST(TextLayout, ErrorsAreResults) {
  RasterizedText out;
  std::string error;
  TextLayout layout;
  EXPECT_FALSE(engine::rasterizeText("/nonexistent.ttf", "a", layout, &out, &error));
  EXPECT_FALSE(error.empty());
  layout.fontSize = 0;
  EXPECT_FALSE(engine::rasterizeText(kFont, "a", layout, &out, &error));
  layout.fontSize = 12;
  // Empty text is a success with no pixels, unlike the missing font and the zero size above.
  ASSERT_TRUE(engine::rasterizeText(kFont, "", layout, &out, &error));
  EXPECT_EQ(out.width * out.height, 0);
}

// Glyphs are kept per font and size: text drawn again, or at another size
// in between, comes out as the same text drawn by a font nobody has drawn
// with yet (the same file under another path has a cache of its own).
TEST(TextLayout, KeptGlyphsDrawTheSameBytesAsFreshOnes) {
  const std::string fresh = "/usr/share/fonts/truetype/motoya-l-maruberi/./MTLmr3m.ttf";
  for (const char* text : {"1,234,567 匹", "12,345.6 /秒"}) {
    TextLayout small, large;
    small.fontSize = 20;
    large.fontSize = 31;
    // The order matters: the large drawing comes between two small ones, so a glyph kept for the
    // wrong size would show up in `again`.
    const RasterizedText first = rasterize(text, small);
    const RasterizedText kept = rasterize(text, large);
    const RasterizedText again = rasterize(text, small);
    RasterizedText unkept;
    std::string error;
    ASSERT_TRUE(engine::rasterizeText(fresh, text, large, &unkept, &error)) << error;
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.alpha, first.alpha) << text;
    // Equal bytes alone do not fix the shape, since 2 x 6 and 3 x 4 pixels both take 12 bytes; so
    // the dimensions are compared too.
    EXPECT_EQ(kept.width, unkept.width);
    EXPECT_EQ(kept.height, unkept.height);
    EXPECT_EQ(kept.alpha, unkept.alpha) << text;
  }
}

TEST(LabelLayout, SameTextAgainCostsNothingAndSizeFollowsTheText) {
  engine::Label* label = engine::Label::create("1 匹", kFont, 30);
  ASSERT_NE(label, nullptr);
  // Counted before the size is read, so the equality below also shows that asking for the size
  // lays nothing out.
  unsigned layouts = label->layoutCount();
  engine::Size small = label->getContentSize();
  label->setString("1 匹");
  label->enableShadow(engine::Size(2, -2), 0.5f, 0.5f);
  EXPECT_EQ(label->layoutCount(), layouts);
  label->setString("1,234,567 匹");
  EXPECT_EQ(label->layoutCount(), layouts + 1);
  EXPECT_GT(label->getContentSize().width, small.width);
  EXPECT_EQ(label->getContentSize().height, small.height);
  // A height of 0 leaves the height free, while the width of 60 forces the text to wrap.
  label->setDimensions(engine::Size(60, 0));
  EXPECT_EQ(label->getContentSize().width, 60);
  EXPECT_GT(label->lineCount(), 1);

  // A font that cannot be found still gives a label, one with the default size, so callers get an
  // object and not null.
  engine::Label* missing = engine::Label::create("text", "fonts/none.ttf", 20);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->getContentSize(), engine::Size());
  // There is no fixture here to empty the pool. This comes last because the labels are raw
  // pointers that may not outlive it.
  engine::AutoreleasePool::getInstance()->clear();
}

// The blur as first written: each pass walks one row or one column alone.
// The fast blur must give the same bytes, not merely close ones, since
// labels' shadows are compared pixel for pixel elsewhere.
RasterizedText blurOracle(const RasterizedText& text, int radius) {
  // The picture grows by the radius on each side: 1 x 1 with radius 2 becomes 5 x 5. Three rounds
  // could spread ink further than that; what would pass the border is dropped.
  RasterizedText out;
  out.width = text.width + 2 * radius;
  out.height = text.height + 2 * radius;
  std::vector<float> a(static_cast<size_t>(out.width * out.height), 0.f);
  for (int y = 0; y < text.height; ++y)
    for (int x = 0; x < text.width; ++x) a[(y + radius) * out.width + x + radius] = text.alpha[y * text.width + x];
  std::vector<float> tmp(a.size());
  // Slides a window of 2 * radius + 1 pixels along each line. With radius 1 the row 0 0 90 0 0
  // becomes 0 30 30 30 0. Pixels outside count as zero but the divisor stays the same, so ink
  // fades towards the border.
  auto pass = [&](bool horizontal) {
    int n = horizontal ? out.width : out.height, m = horizontal ? out.height : out.width;
    for (int j = 0; j < m; ++j) {
      auto at = [&](int i) { return horizontal ? j * out.width + i : i * out.width + j; };
      float sum = 0.f;
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? a[at(i)] : 0.f;
      for (int i = 0; i < n; ++i) {
        // Results go to a second buffer because the window still has to subtract the unblurred
        // value when a pixel leaves it.
        tmp[at(i)] = sum / static_cast<float>(2 * radius + 1);
        if (i - radius >= 0) sum -= a[at(i - radius)];
        if (i + radius + 1 < n) sum += a[at(i + radius + 1)];
      }
    }
    a.swap(tmp);
  };
  // Repeating a box blur three times comes close to a Gaussian one.
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
  out.alpha.resize(a.size());
  for (size_t i = 0; i < a.size(); ++i) out.alpha[i] = static_cast<uint8_t>(std::min(255.f, std::lround(a[i]) * 1.f));
  return out;
}

TEST(ShadowBlur, SameBytesAsTheOneWalkBlurOnRandomPictures) {
  // A fixed seed gives the same pictures on every run, so a mismatch can be reproduced.
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte, since the low bits of such a generator repeat after short periods.
    return seed >> 24;
  };
  for (int radius : {1, 2, 5}) {
    // The shapes include a single pixel, a tall strip and a flat one, where the window reaches
    // past both ends of a line at once.
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {3, 17}, {41, 2}, {64, 29}}) {
      RasterizedText text;
      text.width = w;
      text.height = h;
      for (int i = 0; i < w * h; ++i) text.alpha.push_back(static_cast<uint8_t>(next() % 3 == 0 ? 0 : next()));
      const RasterizedText fast = engine::blurCoverage(text, radius);
      const RasterizedText oracle = blurOracle(text, radius);
      ASSERT_EQ(fast.width, oracle.width);
      ASSERT_EQ(fast.height, oracle.height);
      EXPECT_EQ(fast.alpha, oracle.alpha) << w << "x" << h << " radius " << radius;
    }
  }
}

}  // namespace
