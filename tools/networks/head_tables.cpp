#include "tools/networks/head_tables.h"

#include <algorithm>
#include <cmath>

namespace networks {

namespace {

Point eyeMid(const Landmarks& l) {
  const Point a = firstEye(l), b = secondEye(l);
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

float dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The u of a jaw polyline (landmarks first..last, in gauge units) at height
// v; the nearest end's u when the polyline does not reach v.
float uAtV(const Landmarks& l, int first, int last, float v) {
  float bestU = 0, bestGap = 1e9f;
  for (int k = first; k != last; k += first < last ? 1 : -1) {
    const int n = k + (first < last ? 1 : -1);
    float ua, va, ub, vb;
    gaugeOf(l, landmark(l, k), &ua, &va);
    gaugeOf(l, landmark(l, n), &ub, &vb);
    if ((va - v) * (vb - v) <= 0 && va != vb) return ua + (ub - ua) * (v - va) / (vb - va);
    for (const auto& [u, vv] : {std::pair{ua, va}, std::pair{ub, vb}}) {
      if (std::fabs(vv - v) < bestGap) {
        bestGap = std::fabs(vv - v);
        bestU = u;
      }
    }
  }
  return bestU;
}

// Along a polyline, n points evenly spaced by arc length.
std::vector<float> resample(const std::vector<Point>& line, int n) {
  std::vector<float> len(line.size(), 0.0f);
  for (size_t i = 1; i < line.size(); ++i) len[i] = len[i - 1] + dist(line[i - 1], line[i]);
  std::vector<float> out;
  size_t seg = 1;
  for (int k = 0; k < n; ++k) {
    const float at = len.back() * float(k) / float(n - 1);
    while (seg + 1 < line.size() && len[seg] < at) ++seg;
    const float span = len[seg] - len[seg - 1];
    const float t = span > 0 ? (at - len[seg - 1]) / span : 0.0f;
    out.push_back(line[seg - 1].x + t * (line[seg].x - line[seg - 1].x));
    out.push_back(line[seg - 1].y + t * (line[seg].y - line[seg - 1].y));
  }
  return out;
}

}  // namespace

void gaugeOf(const Landmarks& l, Point p, float* u, float* v) {
  const Point m = eyeMid(l), p2 = mouthCentre(l);
  const float L = dist(m, p2);
  const float tx = (m.x - p2.x) / L, ty = (m.y - p2.y) / L;
  const float sx = ty, sy = -tx;
  *u = ((p.x - p2.x) * sx + (p.y - p2.y) * sy) / L;
  *v = ((p.x - p2.x) * tx + (p.y - p2.y) * ty) / L;
}

void headTemplate(const std::vector<FrameFace>& faces, float* gauge, bool centreChin) {
  // Cheek heights of points 2..5 (side 0) and their mirrors 11..8.
  const float heights[4] = {1.0f, 0.6f, 0.25f, -0.1f};
  float cheek[4] = {0, 0, 0, 0}, chinV = 0, chinU = 0;
  for (const FrameFace& f : faces) {
    for (int k = 0; k < 4; ++k) {
      // Side 0 (image right) is the jaw from the chin (8) to 16, side 1 from 8 to 0.
      cheek[k] += 0.5f * (uAtV(f.points, 8, 16, heights[k]) - uAtV(f.points, 8, 0, heights[k]));
    }
    float u7, v7, u9, v9, u8, v8;
    gaugeOf(f.points, landmark(f.points, 7), &u7, &v7);
    gaugeOf(f.points, landmark(f.points, 9), &u9, &v9);
    gaugeOf(f.points, landmark(f.points, 8), &u8, &v8);
    chinU += 0.25f * (u9 - u7);
    chinV += 0.5f * v8 + 0.25f * (v7 + v9);
  }
  const float n = float(faces.size());
  for (float& c : cheek) c /= n;
  chinU /= n;
  chinV /= n;
  if (centreChin) chinV -= 0.5f * (0.32f - 0.20f);
  auto set = [&](int k, float u, float v) {
    gauge[2 * k] = u;
    gauge[2 * k + 1] = v;
  };
  set(0, -0.85f * cheek[0], 1.3f);
  set(1, 0.85f * cheek[0], 1.3f);
  for (int k = 0; k < 4; ++k) {
    set(2 + k, cheek[k], heights[k]);
    set(11 - k, -cheek[k], heights[k]);
  }
  set(6, chinU, chinV);
  set(7, -chinU, chinV);
}

std::vector<float> meanContour(const std::vector<FrameFace>& faces, int n) {
  // The mean jaw in the eye-mouth frame, both sides averaged: x in half eye
  // distances toward the first eye, y in eye-mouth distances toward the mouth.
  Point jaw[17] = {};
  for (const FrameFace& f : faces) {
    const Point mid = eyeMid(f.points), mo = mouthCentre(f.points);
    const float d = dist(firstEye(f.points), mid), dm = dist(mo, mid);
    const float ex = (firstEye(f.points).x - mid.x) / d, ey = (firstEye(f.points).y - mid.y) / d;
    const float mx = (mo.x - mid.x) / dm, my = (mo.y - mid.y) / dm;
    for (int k = 0; k < 17; ++k) {
      const Point p = landmark(f.points, k), q = landmark(f.points, 16 - k);
      const float x = 0.5f * (((p.x - mid.x) * ex + (p.y - mid.y) * ey) - ((q.x - mid.x) * ex + (q.y - mid.y) * ey)) / d;
      const float y = 0.5f * (((p.x - mid.x) * mx + (p.y - mid.y) * my) + ((q.x - mid.x) * mx + (q.y - mid.y) * my)) / dm;
      jaw[k].x += x;
      jaw[k].y += y;
    }
  }
  for (Point& p : jaw) {
    p.x /= float(faces.size());
    p.y /= float(faces.size());
  }
  // Left side (jaw 0..4 widened a little for the ears and hair), the neck
  // below, and the hair over the head: half an ellipse from the top of the
  // jaw to the crown, 1.45 eye-mouth distances above the eye line.
  std::vector<Point> line;
  const Point neck{0.72f * jaw[4].x, jaw[8].y + 0.7f};
  line.push_back({neck.x, neck.y + 0.4f});
  line.push_back(neck);
  for (int k = 4; k >= 0; --k) line.push_back({1.08f * jaw[k].x, jaw[k].y});
  const float x0 = 1.12f * jaw[0].x, y0 = jaw[0].y, top = -1.45f;
  for (int k = 1; k <= 24; ++k) {
    const float t = float(k) / 24 * float(M_PI) / 2;
    line.push_back({x0 * std::cos(t), y0 + (top - y0) * std::sin(t)});
  }
  // The right side mirrors the left.
  const size_t half = line.size();
  for (size_t k = half - 1; k-- > 0;) line.push_back({-line[k].x, line[k].y});
  return resample(line, n);
}

void jawMap(const std::vector<FrameFace>& faces, unsigned char* map) {
  std::vector<float> rows, cols;
  for (const FrameFace& f : faces) {
    const Point mid = eyeMid(f.points), mo = mouthCentre(f.points);
    const float eyes = dist(firstEye(f.points), secondEye(f.points));
    rows.push_back((dist(mo, mid) / eyes - 0.7f) * 32);
    cols.push_back((dist(landmark(f.points, 8), mid) / dist(mo, mid) - 1.2f) * 32);
  }
  const float n = float(rows.size());
  float mr = 0, mc = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    mr += rows[i] / n;
    mc += cols[i] / n;
  }
  float srr = 0, src = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    srr += (rows[i] - mr) * (rows[i] - mr);
    src += (rows[i] - mr) * (cols[i] - mc);
  }
  const float slope = srr > 0 ? src / srr : 0.0f;
  float sres = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const float r = cols[i] - (mc + slope * (rows[i] - mr));
    sres += r * r / n;
  }
  const float sigma = std::max(1.5f, std::sqrt(sres));
  for (int r = 0; r < 32; ++r) {
    const float mu = mc + slope * (float(r) + 0.5f - mr);
    for (int c = 0; c < 32; ++c) {
      const float z = (float(c) + 0.5f - mu) / sigma;
      float v = 255.0f * std::exp(-z * z / 2);
      if (std::fabs(z) <= 2.5f) v = std::max(v, 80.0f);
      map[r * 32 + c] = static_cast<unsigned char>(std::clamp(int(v + 0.5f), 0, 255));
    }
  }
}

int cheekCandidates(const std::vector<FrameFace>& faces, std::vector<unsigned char>* table) {
  table->assign(4096, 0);
  auto mark = [&](int a, int b, int c) {
    if (a < 0 || b < 0 || c < 0 || a > 31 || b > 31 || c > 31) return;
    (*table)[size_t(4 * (a * 32 + b) + c / 8)] |= static_cast<unsigned char>(1u << (c % 8));
  };
  for (const FrameFace& f : faces) {
    // Side frame: origin the mouth, u along the eye line (eye distances),
    // m toward the eye midpoint (units of |eye midpoint - mouth|).
    const Point mo = mouthCentre(f.points), mid = eyeMid(f.points);
    const Point e1 = firstEye(f.points), e2 = secondEye(f.points);
    const float le = dist(e1, e2), lm = dist(mid, mo);
    const float ux = (e1.x - e2.x) / le, uy = (e1.y - e2.y) / le;
    const float mx = (mid.x - mo.x) / lm, my = (mid.y - mo.y) / lm;
    for (int side = 0; side < 2; ++side) {
      float pos[3];
      const float heights[3] = {1.0f, 0.5f, 0.0f};
      for (int h = 0; h < 3; ++h) {
        // The jaw's distance from the mouth axis at this height.
        float best = 0, gap = 1e9f;
        for (int k = 0; k < 16; ++k) {
          const int a = side == 0 ? 16 - k : k, b = side == 0 ? 15 - k : k + 1;
          const Point pa = landmark(f.points, a), pb = landmark(f.points, b);
          const float ha = (pa.x - mo.x) * mx + (pa.y - mo.y) * my, hb = (pb.x - mo.x) * mx + (pb.y - mo.y) * my;
          const float xa = ((pa.x - mo.x) * ux + (pa.y - mo.y) * uy) / le * (side == 0 ? 1.0f : -1.0f);
          const float xb = ((pb.x - mo.x) * ux + (pb.y - mo.y) * uy) / le * (side == 0 ? 1.0f : -1.0f);
          const float hh = heights[h] * lm;
          if ((ha - hh) * (hb - hh) <= 0 && ha != hb) {
            best = xa + (xb - xa) * (hh - ha) / (hb - ha);
            gap = 0;
            break;
          }
          if (std::fabs(ha - hh) < gap) {
            gap = std::fabs(ha - hh);
            best = xa;
          }
        }
        pos[h] = best;
      }
      // Cells: p0, p1 = 0.8 + cell / 32 * 0.8, p2 = 0.6 + cell / 32 * 0.8.
      const int a = int(std::lround((pos[0] - 0.8f) / 0.8f * 32)), b = int(std::lround((pos[1] - 0.8f) / 0.8f * 32));
      const int c = int(std::lround((pos[2] - 0.6f) / 0.8f * 32));
      for (int da = -2; da <= 2; ++da)
        for (int db = -2; db <= 2; ++db)
          for (int dc = -2; dc <= 2; ++dc) mark(a + da, b + db, c + dc);
    }
  }
  int set = 0;
  for (unsigned char byte : *table) set += __builtin_popcount(byte);
  return set;
}

}  // namespace networks
