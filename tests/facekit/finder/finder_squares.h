// The fixed analysis squares the finder's detection record and benchmark run
// on: the committed test photo and a drawn face, each rolled and scaled
// about the photo's centre, then turned and made into the 512 x 512 square
// exactly as the analysis does (turnPhoto, resampleAnalysisSquare).
#pragma once

#include <lodepng.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "facekit/analysis/analysis_square.h"

namespace finder_squares {

inline std::string sourceDir() {
  const char* dir = std::getenv("QD_SOURCE_DIR");
  return dir ? dir : ".";
}

// An RGB24 photo, rows from the top.
struct Photo {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// The committed test photo; empty on failure.
inline Photo testPhoto() {
  Photo p;
  unsigned char* data = nullptr;
  unsigned w = 0, h = 0;
  if (lodepng_decode24_file(&data, &w, &h, (sourceDir() + "/tests/fixtures/faces/astronaut.png").c_str()) != 0) {
    return p;
  }
  p.width = int(w);
  p.height = int(h);
  p.rgb.assign(data, data + size_t(w) * h * 3);
  std::free(data);
  return p;
}

// A drawn portrait on a 640 x 480 photo: background, hair, a skin ellipse
// whose height is faceShare of the photo's height, eyes with whites, brows
// and a lip line.
inline Photo drawnFace(float faceShare) {
  Photo p;
  p.width = 640;
  p.height = 480;
  p.rgb.assign(size_t(p.width) * p.height * 3, 0);
  const float cx = 320.0f, cy = 250.0f, s = faceShare * 480.0f / 250.0f;
  auto paint = [&](int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    unsigned char* q = &p.rgb[3 * (size_t(y) * p.width + x)];
    q[0] = (unsigned char)r;
    q[1] = (unsigned char)g;
    q[2] = (unsigned char)b;
  };
  auto ellipse = [&](float ex, float ey, float rx, float ry, int r, int g, int b) {
    for (int y = int(ey - ry) - 1; y <= int(ey + ry) + 1; ++y) {
      for (int x = int(ex - rx) - 1; x <= int(ex + rx) + 1; ++x) {
        const float dx = (float(x) - ex) / rx, dy = (float(y) - ey) / ry;
        if (dx * dx + dy * dy <= 1.0f) paint(x, y, r, g, b);
      }
    }
  };
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) paint(x, y, 40 + (x * 7 + y * 3) % 11, 60 + (x / 8 + y / 8) % 5, 90);
  }
  ellipse(cx, cy - 40 * s, 115 * s, 135 * s, 50, 35, 25);
  ellipse(cx, cy, 95 * s, 125 * s, 220, 175, 150);
  for (int y = int(cy + 110 * s); y < p.height; ++y) {
    for (int x = int(cx - 50 * s); x <= int(cx + 50 * s); ++x) paint(x, y, 205, 160, 135);
  }
  for (int k = 0; k < 2; ++k) {
    const float ex = cx + (k == 0 ? 38 * s : -38 * s), ey = cy - 25 * s;
    ellipse(ex, ey, 16 * s, 7 * s, 245, 245, 240);
    ellipse(ex, ey, 6 * s, 6 * s, 30, 20, 15);
    ellipse(ex, ey - 20 * s, 20 * s, 4 * s, 70, 50, 35);
  }
  ellipse(cx, cy + 60 * s, 28 * s, 4 * s, 120, 40, 45);
  return p;
}

// The photo rolled by rollDegrees (clockwise on screen) and scaled about its
// centre, nearest sampling, the outermost pixels repeated beyond the edges.
inline Photo rollAndScale(const Photo& in, float rollDegrees, float scale) {
  Photo out = in;
  const float a = rollDegrees * 3.14159265f / 180.0f;
  const float c = std::cos(a) / scale, s = std::sin(a) / scale;
  const float mx = float(in.width) / 2.0f, my = float(in.height) / 2.0f;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const float dx = float(x) + 0.5f - mx, dy = float(y) + 0.5f - my;
      int sx = int(std::floor(mx + c * dx + s * dy));
      int sy = int(std::floor(my - s * dx + c * dy));
      sx = sx < 0 ? 0 : sx >= in.width ? in.width - 1 : sx;
      sy = sy < 0 ? 0 : sy >= in.height ? in.height - 1 : sy;
      for (int k = 0; k < 3; ++k) {
        out.rgb[3 * (size_t(y) * in.width + x) + k] = in.rgb[3 * (size_t(sy) * in.width + sx) + k];
      }
    }
  }
  return out;
}

// One analysis square with a name for reports.
struct Square {
  std::string name;
  std::vector<uint32_t> pixels;  // 512 x 512, bottom-up
};

// The square of try `turn` of the photo, as the analysis builds it.
inline Square analysisSquare(const std::string& name, const Photo& photo, int turn) {
  Square sq{name, std::vector<uint32_t>(size_t(velmora::kSquareSide) * velmora::kSquareSide)};
  std::vector<unsigned char> copy(photo.rgb.size());
  int w = 0, h = 0;
  velmora::turnPhoto(photo.rgb.data(), photo.width, photo.height, turn, copy.data(), &w, &h);
  velmora::resampleAnalysisSquare(copy.data(), w, h, sq.pixels.data());
  return sq;
}

// The fixed set: the test photo as it is in all four turns, rolled and
// scaled; drawn faces at three sizes and three rolls; no face at all.
inline std::vector<Square> fixedSquares() {
  std::vector<Square> out;
  const Photo photo = testPhoto();
  if (photo.rgb.empty()) return out;
  for (int t = 0; t < velmora::kTurnTries; ++t) out.push_back(analysisSquare("photo-turn" + std::to_string(t), photo, t));
  const struct { float roll, scale; } photoVariants[] = {{-15, 1.0f}, {10, 1.0f}, {0, 0.8f}, {0, 1.2f}};
  for (const auto& v : photoVariants) {
    const std::string name = "photo-roll" + std::to_string(int(v.roll)) + "-scale" + std::to_string(int(v.scale * 100));
    out.push_back(analysisSquare(name, rollAndScale(photo, v.roll, v.scale), 0));
  }
  for (float share : {0.35f, 0.55f, 0.8f}) {
    const Photo face = drawnFace(share);
    for (float roll : {0.0f, 10.0f, -20.0f}) {
      const std::string name = "drawn" + std::to_string(int(share * 100)) + "-roll" + std::to_string(int(roll));
      out.push_back(analysisSquare(name, rollAndScale(face, roll, 1.0f), 0));
    }
  }
  Photo empty;
  empty.width = 640;
  empty.height = 480;
  empty.rgb.resize(size_t(640) * 480 * 3);
  for (size_t i = 0; i < empty.rgb.size(); ++i) empty.rgb[i] = (unsigned char)((i * 2654435761u) >> 24);
  out.push_back(analysisSquare("noise", empty, 0));
  return out;
}

// A directory with the committed cascades is the kit's resource directory.
inline std::string kitDir() { return sourceDir() + "/assets/kit"; }

}  // namespace finder_squares
