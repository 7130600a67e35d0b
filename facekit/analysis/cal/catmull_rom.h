// The Catmull-Rom segment shared by the spline members and the head
// model's side grid: a Hermite segment from p1 to p2 whose tangents are
// half the difference of the neighbours.
#pragma once

namespace velmora {

struct CurvePoint {
  float x, y;
};

// requires: t in [0, 1].   ensures: the point at t (p1 at 0, p2 at 1).
inline CurvePoint catmullRom(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  const float h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3, h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
  return {p1.x * h00 + p2.x * h01 + 0.5f * (p2.x - p0.x) * h10 + 0.5f * (p3.x - p1.x) * h11,
          p1.y * h00 + p2.y * h01 + 0.5f * (p2.y - p0.y) * h10 + 0.5f * (p3.y - p1.y) * h11};
}

}  // namespace velmora
