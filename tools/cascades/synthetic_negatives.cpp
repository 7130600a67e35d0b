// Drawn face-free pictures for the face cascades' negatives. Each kind is
// drawn on a grey canvas (rows from the top, values 0..255) over a shaded
// background, then gets light, blur and noise and becomes a bottom-up
// colour photo with a slight tint.
#include "tools/cascades/synthetic_negatives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "facekit/finder/st_image.h"          // setrgb
#include "platform/engine/text_rasterizer.h"  // rasterizeText
#include "tools/cascades/training_plan.h"     // kPi
#include "tools/cascades/window_sampler.h"    // uniform

namespace cascades {
namespace {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<float> grey;
  float& at(int x, int y) { return grey[size_t(y) * size_t(width) + size_t(x)]; }
};

int pick(std::mt19937* rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*rng); }

// A linear shade across the canvas about a base grey.
void fillBackground(Canvas* c, std::mt19937* rng) {
  const float base = uniform(rng, 20.0f, 235.0f);
  const float gx = uniform(rng, -60.0f, 60.0f) / float(c->width);
  const float gy = uniform(rng, -60.0f, 60.0f) / float(c->height);
  for (int y = 0; y < c->height; ++y) {
    for (int x = 0; x < c->width; ++x) c->at(x, y) = base + gx * float(x) + gy * float(y);
  }
}

// Pattern coordinates of a board seen in perspective: canvas point p maps to
// R(angle) (p - centre) / (1 + g . (p - centre)) / cell.
struct Board {
  float cx, cy, cosA, sinA, gx, gy, cell, halfU, halfV;
  bool map(float x, float y, float* u, float* v) const {
    const float px = x - cx;
    const float py = y - cy;
    const float d = 1.0f + gx * px + gy * py;
    if (d < 0.2f) return false;
    *u = (cosA * px - sinA * py) / (d * cell);
    *v = (sinA * px + cosA * py) / (d * cell);
    return std::fabs(*u) < halfU && std::fabs(*v) < halfV;
  }
};

Board randomBoard(const Canvas& c, std::mt19937* rng, float minCell, float maxCell) {
  Board b;
  b.cx = uniform(rng, 0.3f, 0.7f) * float(c.width);
  b.cy = uniform(rng, 0.3f, 0.7f) * float(c.height);
  const float a = uniform(rng, -kPi, kPi);
  b.cosA = std::cos(a);
  b.sinA = std::sin(a);
  const float side = float(std::min(c.width, c.height));
  b.gx = uniform(rng, -1.2f, 1.2f) / side;
  b.gy = uniform(rng, -1.2f, 1.2f) / side;
  b.cell = uniform(rng, minCell, maxCell);
  // Most boards fill the picture; some sit in it as a calibration target does.
  const float extent = (*rng)() % 3 == 0 ? uniform(rng, 0.25f, 0.5f) : 4.0f;
  b.halfU = extent * side / b.cell;
  b.halfV = extent * side / b.cell * uniform(rng, 0.6f, 1.4f);
  return b;
}

// Paints shade(u, v) in [0, 1] between two greys wherever the board maps,
// averaged over 2 x 2 samples a pixel.
template <typename Shade>
void paintBoard(Canvas* c, const Board& b, float dark, float light, Shade shade) {
  for (int y = 0; y < c->height; ++y) {
    for (int x = 0; x < c->width; ++x) {
      float sum = 0.0f;
      int hits = 0;
      for (int s = 0; s < 4; ++s) {
        float u = 0.0f;
        float v = 0.0f;
        if (!b.map(float(x) + 0.25f + 0.5f * float(s & 1), float(y) + 0.25f + 0.5f * float(s >> 1), &u, &v)) continue;
        sum += shade(u, v);
        ++hits;
      }
      if (hits == 0) continue;
      const float t = sum / float(hits);
      const float cover = float(hits) / 4.0f;
      c->at(x, y) = (1.0f - cover) * c->at(x, y) + cover * (dark + (light - dark) * t);
    }
  }
}

void contrastPair(std::mt19937* rng, float* dark, float* light) {
  *dark = uniform(rng, 0.0f, 110.0f);
  *light = uniform(rng, *dark + 40.0f, 255.0f);
  if ((*rng)() & 1) std::swap(*dark, *light);
}

// A board of random cell size and its two greys, one of them at least 40
// above the other.
struct PaintedBoard {
  Board board;
  float dark = 0.0f;
  float light = 0.0f;
};

PaintedBoard randomPaintedBoard(const Canvas& c, std::mt19937* rng, float minCell, float maxCell) {
  PaintedBoard p;
  p.board = randomBoard(c, rng, minCell, maxCell);
  contrastPair(rng, &p.dark, &p.light);
  return p;
}

void drawChecker(Canvas* c, std::mt19937* rng) {
  const PaintedBoard b = randomPaintedBoard(*c, rng, 4.0f, 70.0f);
  paintBoard(c, b.board, b.dark, b.light, [](float u, float v) {
    return float((int(std::floor(u)) + int(std::floor(v))) & 1);
  });
}

// Lines on a ground: tiles, graph paper, windows of a facade.
void drawGrid(Canvas* c, std::mt19937* rng) {
  const PaintedBoard b = randomPaintedBoard(*c, rng, 6.0f, 90.0f);
  const float line = uniform(rng, 0.04f, 0.35f);
  const bool oneWay = (*rng)() % 4 == 0;
  paintBoard(c, b.board, b.dark, b.light, [line, oneWay](float u, float v) {
    const bool onU = u - std::floor(u) < line;
    const bool onV = !oneWay && v - std::floor(v) < line;
    return onU || onV ? 0.0f : 1.0f;
  });
}

// Round dots on a square or staggered lattice (perforations, LEDs, prints).
void drawDots(Canvas* c, std::mt19937* rng) {
  const PaintedBoard b = randomPaintedBoard(*c, rng, 5.0f, 60.0f);
  const float radius = uniform(rng, 0.12f, 0.48f);
  const bool staggered = (*rng)() & 1;
  paintBoard(c, b.board, b.dark, b.light, [radius, staggered](float u, float v) {
    const float row = std::floor(v);
    const float shift = staggered && (int(row) & 1) ? 0.5f : 0.0f;
    const float du = u + shift - std::floor(u + shift) - 0.5f;
    const float dv = v - row - 0.5f;
    return du * du + dv * dv < radius * radius ? 0.0f : 1.0f;
  });
}

// Cells about random points: distance shading (cell noise), flat cells with
// dark borders, or the gap to the second nearest point.
void drawCells(Canvas* c, std::mt19937* rng) {
  const int count = pick(rng, 12, 220);
  const size_t n = static_cast<size_t>(count);
  std::vector<float> px(n), py(n), tone(n);
  for (int i = 0; i < count; ++i) {
    px[size_t(i)] = uniform(rng, 0.0f, float(c->width));
    py[size_t(i)] = uniform(rng, 0.0f, float(c->height));
    tone[size_t(i)] = uniform(rng, 20.0f, 235.0f);
  }
  const int style = pick(rng, 0, 2);
  const float spacing = std::sqrt(float(c->width) * float(c->height) / float(count));
  const float dark = uniform(rng, 0.0f, 90.0f);
  const float light = uniform(rng, 150.0f, 255.0f);
  for (int y = 0; y < c->height; ++y) {
    for (int x = 0; x < c->width; ++x) {
      float d1 = 1e30f;
      float d2 = 1e30f;
      int near = 0;
      for (int i = 0; i < count; ++i) {
        const float dx = float(x) - px[size_t(i)];
        const float dy = float(y) - py[size_t(i)];
        const float d = dx * dx + dy * dy;
        if (d < d1) {
          d2 = d1;
          d1 = d;
          near = i;
        } else if (d < d2) {
          d2 = d;
        }
      }
      const float r1 = std::sqrt(d1) / spacing;
      const float gap = (std::sqrt(d2) - std::sqrt(d1)) / spacing;
      float v = 0.0f;
      if (style == 0) v = dark + (light - dark) * std::min(1.0f, r1);
      if (style == 1) v = gap < 0.08f ? dark : tone[size_t(near)];
      if (style == 2) v = dark + (light - dark) * std::min(1.0f, 2.0f * gap);
      c->at(x, y) = v;
    }
  }
}

// Coins and medals lit from one side: a disc with a rim and a raised relief
// of a few blobs (a head, letters), shaded by the relief's slope.
void drawCoins(Canvas* c, std::mt19937* rng) {
  const int coins = pick(rng, 1, 7);
  const float side = float(std::min(c->width, c->height));
  const float lightAngle = uniform(rng, -kPi, kPi);
  const float lx = std::cos(lightAngle);
  const float ly = std::sin(lightAngle);
  for (int k = 0; k < coins; ++k) {
    const float r = uniform(rng, 0.06f, 0.4f) * side;
    const float cx = uniform(rng, 0.0f, float(c->width));
    const float cy = uniform(rng, 0.0f, float(c->height));
    const float metal = uniform(rng, 60.0f, 220.0f);
    const float relief = uniform(rng, 20.0f, 90.0f);
    struct Blob {
      float x, y, sx, sy;
    };
    std::vector<Blob> blobs(size_t(pick(rng, 2, 9)));
    for (Blob& b : blobs) {
      b.x = uniform(rng, -0.5f, 0.5f) * r;
      b.y = uniform(rng, -0.5f, 0.5f) * r;
      b.sx = uniform(rng, 0.06f, 0.3f) * r;
      b.sy = uniform(rng, 0.06f, 0.3f) * r;
    }
    auto height = [&](float x, float y) {
      const float rr = std::sqrt(x * x + y * y) / r;
      float h = rr > 0.86f && rr < 0.97f ? 1.0f : 0.0f;
      for (const Blob& b : blobs) {
        const float dx = (x - b.x) / b.sx;
        const float dy = (y - b.y) / b.sy;
        h += std::exp(-0.5f * (dx * dx + dy * dy));
      }
      return h;
    };
    const int x0 = std::max(0, int(cx - r));
    const int x1 = std::min(c->width - 1, int(cx + r));
    const int y0 = std::max(0, int(cy - r));
    const int y1 = std::min(c->height - 1, int(cy + r));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float dx = float(x) - cx;
        const float dy = float(y) - cy;
        const float rr = std::sqrt(dx * dx + dy * dy) / r;
        if (rr > 1.0f) continue;
        const float hx = height(dx + 1.0f, dy) - height(dx - 1.0f, dy);
        const float hy = height(dx, dy + 1.0f) - height(dx, dy - 1.0f);
        const float dome = 1.0f - 0.35f * rr * rr;
        c->at(x, y) = metal * dome + relief * r * 0.05f * (lx * hx + ly * hy);
      }
    }
  }
}

std::mutex textLock;

// Words of letters, digits and kana in blocks of one size each, ink on paper.
bool drawText(Canvas* c, const std::string& fontPath, std::mt19937* rng) {
  static const char* const kPieces[] = {"a", "e", "i", "o", "n", "s", "t", "r", "l", "m", "h", "d", "c", "u",
                                        "p", "g", "w", "y", "k", "b", "A", "E", "M", "O", "S", "T", "0", "1",
                                        "3", "5", "8", ",", ".", "-", "\xe3\x81\x82", "\xe3\x81\x93",
                                        "\xe3\x82\xa2", "\xe3\x83\xa9", "\xe6\x97\xa5"};
  constexpr int kPieceCount = int(sizeof(kPieces) / sizeof(kPieces[0]));
  const float paper = uniform(rng, 150.0f, 250.0f);
  const float ink = uniform(rng, 0.0f, paper - 90.0f);
  const bool inverted = (*rng)() % 5 == 0;
  for (float& v : c->grey) v = inverted ? ink : paper;
  const int blocks = pick(rng, 1, 5);
  for (int b = 0; b < blocks; ++b) {
    engine::TextLayout layout;
    layout.fontSize = std::round(std::exp(uniform(rng, std::log(7.0f), std::log(70.0f))));
    layout.width = uniform(rng, 0.3f, 1.0f) * float(c->width);
    std::string words;
    // Enough characters for a column of lines down to the picture's bottom.
    const float perLine = layout.width / (0.6f * layout.fontSize);
    const float lines = uniform(rng, 0.3f, 1.0f) * float(c->height) / (1.3f * layout.fontSize) + 1.0f;
    const int length = std::min(6000, int(perLine * lines) + 8);
    for (int i = 0; i < length; ++i) {
      words += (*rng)() % 6 == 0 ? " " : kPieces[pick(rng, 0, kPieceCount - 1)];
    }
    engine::RasterizedText text;
    std::string error;
    bool drawn = false;
    {
      // The engine's fonts and glyphs are one cache for the process.
      std::lock_guard<std::mutex> hold(textLock);
      drawn = engine::rasterizeText(fontPath, words, layout, &text, &error);
    }
    if (!drawn) {
      std::fprintf(stderr, "drawn negatives: no text in %s: %s\n", fontPath.c_str(), error.c_str());
      return false;
    }
    const int ox = pick(rng, -text.width / 4, c->width / 2);
    const int oy = pick(rng, -text.height / 4, c->height / 2);
    for (int y = 0; y < text.height; ++y) {
      const int cy = oy + y;
      if (cy < 0 || cy >= c->height) continue;
      for (int x = 0; x < text.width; ++x) {
        const int cx = ox + x;
        if (cx < 0 || cx >= c->width) continue;
        const float a = float(text.alpha[size_t(y) * size_t(text.width) + size_t(x)]) / 255.0f;
        c->at(cx, cy) = (1.0f - a) * c->at(cx, cy) + a * (inverted ? paper : ink);
      }
    }
  }
  return true;
}

// A box blur of the given radius, rows then columns.
void boxBlur(Canvas* c, int radius) {
  if (radius <= 0) return;
  std::vector<float> line;
  auto pass = [&](int count, int length, auto index) {
    line.resize(size_t(length));
    for (int k = 0; k < count; ++k) {
      for (int i = 0; i < length; ++i) {
        float sum = 0.0f;
        for (int d = -radius; d <= radius; ++d) sum += c->grey[index(k, std::clamp(i + d, 0, length - 1))];
        line[size_t(i)] = sum / float(2 * radius + 1);
      }
      for (int i = 0; i < length; ++i) c->grey[index(k, i)] = line[size_t(i)];
    }
  };
  const size_t w = size_t(c->width);
  pass(c->height, c->width, [w](int row, int i) { return size_t(row) * w + size_t(i); });
  pass(c->width, c->height, [w](int col, int i) { return size_t(i) * w + size_t(col); });
}

Photo toPhoto(const Canvas& c, std::mt19937* rng) {
  const float tint[3] = {uniform(rng, 0.85f, 1.15f), uniform(rng, 0.85f, 1.15f), uniform(rng, 0.85f, 1.15f)};
  Photo p;
  p.width = c.width;
  p.height = c.height;
  p.pixels.resize(size_t(c.width) * size_t(c.height));
  for (int y = 0; y < c.height; ++y) {
    // Canvas rows run from the top, photo rows from the bottom.
    int* dst = p.pixels.data() + size_t(c.height - 1 - y) * size_t(c.width);
    for (int x = 0; x < c.width; ++x) {
      const float g = c.grey[size_t(y) * size_t(c.width) + size_t(x)];
      int v[3];
      for (int ch = 0; ch < 3; ++ch) v[ch] = std::clamp(int(std::lround(g * tint[ch])), 0, 255);
      dst[x] = velmora::setrgb(v);
    }
  }
  return p;
}

}  // namespace

bool drawSyntheticNegative(SyntheticKind kind, int width, int height, const std::string& fontPath,
                           std::mt19937* rng, Photo* out) {
  Canvas c;
  c.width = width;
  c.height = height;
  c.grey.assign(size_t(width) * size_t(height), 0.0f);
  fillBackground(&c, rng);
  switch (kind) {
    case SyntheticKind::kText:
      if (!drawText(&c, fontPath, rng)) return false;
      break;
    case SyntheticKind::kChecker: drawChecker(&c, rng); break;
    case SyntheticKind::kGrid: drawGrid(&c, rng); break;
    case SyntheticKind::kDots: drawDots(&c, rng); break;
    case SyntheticKind::kCells: drawCells(&c, rng); break;
    case SyntheticKind::kCoins: drawCoins(&c, rng); break;
  }
  // Light, focus and sensor noise of a photo of the pattern.
  const float gain = uniform(rng, 0.6f, 1.2f);
  const float offset = uniform(rng, -30.0f, 30.0f);
  for (float& v : c.grey) v = 128.0f + gain * (v - 128.0f) + offset;
  boxBlur(&c, pick(rng, 0, 2));
  std::normal_distribution<float> noise(0.0f, uniform(rng, 0.0f, 8.0f));
  for (float& v : c.grey) v += noise(*rng);
  *out = toPhoto(c, rng);
  return true;
}

}  // namespace cascades
