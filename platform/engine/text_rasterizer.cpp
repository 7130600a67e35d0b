#include "platform/engine/text_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H  // glyph loading and rendering

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/engine/line_break.h"

namespace engine {

namespace {

constexpr float kMaxFontSize = 512.f;
constexpr int kMaxTextSide = 4096;

// What FreeType gives for one character of a face at one pixel size: the
// advance that layout uses (loaded without rendering) and the rendered
// glyph (its bitmap, placement and advance). Kept so that text drawn again
// (a counter changing every frame) asks FreeType only for characters it
// has not drawn at that size before; the bytes are FreeType's own.
struct CachedGlyph {
  bool loaded = false;    // FT_LOAD_DEFAULT succeeded
  int layoutAdvance = 0;  // its advance in whole pixels
  bool rendered = false;  // FT_LOAD_RENDER succeeded
  int left = 0, top = 0, advance = 0;
  int width = 0, rows = 0;
  std::vector<uint8_t> pixels;  // rows x width, rows from the top
};

// The most glyphs, and glyph bytes, kept for one face; past either its
// glyphs are dropped and drawn again as asked for.
constexpr size_t kMaxGlyphsPerFace = 4096;
constexpr size_t kMaxGlyphBytesPerFace = 8u << 20;

struct Font {
  FT_Face face = nullptr;
  FT_UInt pixelSize = 0;  // what FT_Set_Pixel_Sizes was last given
  std::map<std::pair<FT_UInt, char32_t>, CachedGlyph> glyphs;
  size_t glyphBytes = 0;  // of the bitmaps kept

  // The cached glyph of `c` at the size set last, loaded on first use.
  const CachedGlyph& glyph(char32_t c) {
    auto found = glyphs.find({pixelSize, c});
    if (found != glyphs.end()) return found->second;
    if (glyphs.size() >= kMaxGlyphsPerFace || glyphBytes >= kMaxGlyphBytesPerFace) {
      glyphs.clear();
      glyphBytes = 0;
    }
    CachedGlyph& g = glyphs[{pixelSize, c}];
    if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT)) {
      g.loaded = true;
      g.layoutAdvance = static_cast<int>(face->glyph->advance.x >> 6);
    }
    if (!FT_Load_Char(face, c, FT_LOAD_RENDER)) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      g.rendered = true;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.advance = static_cast<int>(slot->advance.x >> 6);
      g.width = static_cast<int>(bitmap.width);
      g.rows = static_cast<int>(bitmap.rows);
      g.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
      glyphBytes += g.pixels.size();
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        std::memcpy(g.pixels.data() + static_cast<size_t>(row) * bitmap.width,
                    bitmap.buffer + static_cast<long>(row) * bitmap.pitch, bitmap.width);
      }
    }
    return g;
  }
};

struct FontLibrary {
  FT_Library library = nullptr;
  std::map<std::string, Font> fonts;
  FontLibrary() {
    if (FT_Init_FreeType(&library)) library = nullptr;
  }
  ~FontLibrary() {
    for (auto& entry : fonts) FT_Done_Face(entry.second.face);
    if (library) FT_Done_FreeType(library);
  }
  Font* font(const std::string& path, std::string* error) {
    auto found = fonts.find(path);
    if (found != fonts.end()) return &found->second;
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), 0, &face)) {
      *error = "cannot open font '" + path + "'";
      return nullptr;
    }
    Font& font = fonts[path];
    font.face = face;
    return &font;
  }
};

FontLibrary& fonts() {
  static FontLibrary* library = new FontLibrary();
  return *library;
}

struct Line {
  std::vector<char32_t> chars;
  int width = 0;
};

std::vector<Line> breakLines(Font* font, const std::vector<char32_t>& text, float limit) {
  std::vector<Line> lines(1);
  auto advance = [font](char32_t c) {
    const CachedGlyph& g = font->glyph(c);
    return g.loaded ? g.layoutAdvance : 0;
  };
  for (char32_t c : text) {
    if (c == U'\n') {
      lines.emplace_back();
      continue;
    }
    Line& line = lines.back();
    int a = advance(c);
    if (limit > 0 && !line.chars.empty() && line.width + a > limit && c != U' ') {
      // Break at the last space of the line when there is one.
      // Break at the last space of the line when there is one, else between
      // characters where the Japanese line-breaking rules allow it.
      auto space = std::find(line.chars.rbegin(), line.chars.rend(), U' ');
      Line next;
      size_t kept = line.chars.size();
      size_t carried = kept;
      if (space != line.chars.rend()) {
        kept = static_cast<size_t>(line.chars.rend() - space) - 1;
        carried = kept + 1;  // the space is dropped
      } else {
        kept = carried = charactersKeptBeforeBreak(line.chars, c);
      }
      if (carried < line.chars.size() || kept < line.chars.size()) {
        next.chars.assign(line.chars.begin() + static_cast<long>(carried), line.chars.end());
        line.chars.resize(kept);
        line.width = 0;
        for (char32_t k : line.chars) line.width += advance(k);
        for (char32_t k : next.chars) next.width += advance(k);
      }
      lines.push_back(next);
    }
    Line& target = lines.back();
    target.chars.push_back(c);
    target.width += a;
  }
  return lines;
}

// Element-wise steps of the blur's column pass, four lanes at a time (each
// lane is the same IEEE operation as the scalar one, so the bytes match).
typedef float Lanes __attribute__((vector_size(16)));
constexpr size_t kLanes = 4;

Lanes loadLanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void storeLanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

void addRow(float* __restrict sums, const float* __restrict row, size_t n) {
  size_t x = 0;
  for (; x + kLanes <= n; x += kLanes) storeLanes(sums + x, loadLanes(sums + x) + loadLanes(row + x));
  for (; x < n; ++x) sums[x] += row[x];
}

void subtractRow(float* __restrict sums, const float* __restrict row, size_t n) {
  size_t x = 0;
  for (; x + kLanes <= n; x += kLanes) storeLanes(sums + x, loadLanes(sums + x) - loadLanes(row + x));
  for (; x < n; ++x) sums[x] -= row[x];
}

void divideRow(float* __restrict out, const float* __restrict sums, float divisor, size_t n) {
  const Lanes by = {divisor, divisor, divisor, divisor};
  size_t x = 0;
  for (; x + kLanes <= n; x += kLanes) storeLanes(out + x, loadLanes(sums + x) / by);
  for (; x < n; ++x) out[x] = sums[x] / divisor;
}

}  // namespace

std::vector<char32_t> decodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    unsigned char b = *p;
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || end - p <= extra) {
      out.push_back(0xFFFD);
      ++p;
      continue;
    }
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    bool valid = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++p;
      continue;
    }
    out.push_back(c);
    p += extra + 1;
  }
  return out;
}

bool rasterizeText(const std::string& fontPath, const std::string& text, const TextLayout& layout,
                   RasterizedText* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!(layout.fontSize > 0.f && layout.fontSize <= kMaxFontSize)) return fail("font size out of range");
  std::string why;
  Font* font = fonts().font(fontPath, &why);
  if (!font) return fail(why);
  FT_Face face = font->face;
  const auto pixelSize = static_cast<FT_UInt>(std::lround(layout.fontSize));
  if (pixelSize != font->pixelSize) {
    font->pixelSize = 0;
    if (FT_Set_Pixel_Sizes(face, 0, pixelSize)) return fail("font size not available");
    font->pixelSize = pixelSize;
  }
  RasterizedText result;
  std::vector<char32_t> chars = decodeUtf8(text);
  if (chars.empty()) {
    *out = result;
    return true;
  }
  std::vector<Line> lines = breakLines(font, chars, layout.width);
  int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
  int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  int widest = 0;
  for (const Line& line : lines) widest = std::max(widest, line.width);
  int textHeight = lineHeight * static_cast<int>(lines.size());
  int boxWidth = layout.width > 0 ? static_cast<int>(std::ceil(layout.width)) : widest;
  int boxHeight = layout.height > 0 ? static_cast<int>(std::ceil(layout.height)) : textHeight;
  if (boxWidth > kMaxTextSide || boxHeight > kMaxTextSide) return fail("text larger than the largest picture");
  result.width = std::max(boxWidth, 0);
  result.height = std::max(boxHeight, 0);
  result.lineCount = static_cast<int>(lines.size());
  for (const Line& line : lines) result.lines.emplace_back(line.chars.begin(), line.chars.end());
  result.alpha.assign(static_cast<size_t>(result.width) * static_cast<size_t>(result.height), 0);

  int top = 0;
  if (layout.vAlign == TextVAlignment::Center) top = (boxHeight - textHeight) / 2;
  if (layout.vAlign == TextVAlignment::Bottom) top = boxHeight - textHeight;
  for (size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    int x = 0;
    if (layout.hAlign == TextHAlignment::Center) x = (boxWidth - line.width) / 2;
    if (layout.hAlign == TextHAlignment::Right) x = boxWidth - line.width;
    int baseline = top + static_cast<int>(l) * lineHeight + ascender;
    for (char32_t c : line.chars) {
      const CachedGlyph& glyph = font->glyph(c);
      if (!glyph.rendered) continue;
      int gx = x + glyph.left;
      int gy = baseline - glyph.top;
      for (int row = 0; row < glyph.rows; ++row) {
        int y = gy + row;
        if (y < 0 || y >= result.height) continue;
        const uint8_t* src = glyph.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.width);
        for (int col = 0; col < glyph.width; ++col) {
          int px = gx + col;
          if (px < 0 || px >= result.width) continue;
          uint8_t& dst = result.alpha[static_cast<size_t>(y) * static_cast<size_t>(result.width) +
                                      static_cast<size_t>(px)];
          dst = std::max(dst, src[col]);
        }
      }
      x += glyph.advance;
    }
  }
  *out = std::move(result);
  return true;
}

RasterizedText blurCoverage(const RasterizedText& text, int radius) {
  RasterizedText out;
  radius = std::max(radius, 0);
  out.width = text.width + 2 * radius;
  out.height = text.height + 2 * radius;
  out.lineCount = text.lineCount;
  out.lines = text.lines;
  if (text.width <= 0 || text.height <= 0) {
    out.width = out.height = 0;
    return out;
  }
  std::vector<float> a(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0.f);
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x) {
      a[static_cast<size_t>(y + radius) * static_cast<size_t>(out.width) + static_cast<size_t>(x + radius)] =
          text.alpha[static_cast<size_t>(y) * static_cast<size_t>(text.width) + static_cast<size_t>(x)];
    }
  }
  if (radius > 0) {
    std::vector<float> tmp(a.size());
    const size_t w = static_cast<size_t>(out.width);
    const float taps = static_cast<float>(2 * radius + 1);
    // Each pass is a running box sum along rows or along columns; the
    // columns are summed side by side a row at a time (one sum per column,
    // added in the same order as walking the column alone), so the walk
    // stays in memory order.
    // Rows go in blocks walked side by side, so one row's sum does not
    // wait for the last step of its own.
    constexpr int kRowsAtOnce = 8;
    auto rowPass = [&]() {
      const int n = out.width;
      for (int j0 = 0; j0 < out.height; j0 += kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, out.height - j0);
        float sum[kRowsAtOnce] = {};
        const float* src[kRowsAtOnce];
        float* dst[kRowsAtOnce];
        for (int r = 0; r < rows; ++r) {
          src[r] = &a[static_cast<size_t>(j0 + r) * w];
          dst[r] = &tmp[static_cast<size_t>(j0 + r) * w];
        }
        for (int i = 0; i <= radius && i < n; ++i)
          for (int r = 0; r < rows; ++r) sum[r] += src[r][i];
        for (int i = 0; i < n; ++i) {
          const int drop = i - radius, add = i + radius + 1;
          for (int r = 0; r < rows; ++r) {
            dst[r][i] = sum[r] / taps;
            if (drop >= 0) sum[r] -= src[r][drop];
            if (add < n) sum[r] += src[r][add];
          }
        }
      }
      a.swap(tmp);
    };
    std::vector<float> sums(w);
    auto columnPass = [&]() {
      const int n = out.height;
      auto row = [&](int i) { return &a[static_cast<size_t>(i) * w]; };
      std::fill(sums.begin(), sums.end(), 0.f);
      for (int i = 0; i <= radius && i < n; ++i) addRow(sums.data(), row(i), w);
      for (int i = 0; i < n; ++i) {
        divideRow(&tmp[static_cast<size_t>(i) * w], sums.data(), taps, w);
        int drop = i - radius, add = i + radius + 1;
        if (drop >= 0) subtractRow(sums.data(), row(drop), w);
        if (add < n) addRow(sums.data(), row(add), w);
      }
      a.swap(tmp);
    };
    for (int k = 0; k < 3; ++k) {
      rowPass();
      columnPass();
    }
  }
  out.alpha.resize(a.size());
  for (size_t i = 0; i < a.size(); ++i) out.alpha[i] = static_cast<uint8_t>(std::min(255.f, std::lround(a[i]) * 1.f));
  return out;
}

}  // namespace engine
