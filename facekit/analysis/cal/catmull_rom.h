// The Catmull-Rom segment shared by the spline members and the head
// model's side grid: a Hermite segment from p1 to p2 whose tangents are
// half the difference of the neighbours.
#pragma once

namespace velmora {

struct CurvePoint {
  float x, y;
};

// The Hermite weights of one parameter t, for curves sampled at the same
// parameters many times.
struct HermiteWeights {
  float h00, h01, h10, h11;
};

// requires: t in [0, 1].
inline HermiteWeights hermiteWeights(float t) {
  const float t2 = t * t, t3 = t2 * t;
  return {2 * t3 - 3 * t2 + 1, 3 * t2 - 2 * t3, t3 - 2 * t2 + t, t3 - t2};
}

// ensures: the segment's point at the weights' parameter, the same float as
//          catmullRom at that t.
inline CurvePoint catmullRomAt(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, const HermiteWeights& w) {
  return {p1.x * w.h00 + p2.x * w.h01 + 0.5f * (p2.x - p0.x) * w.h10 + 0.5f * (p3.x - p1.x) * w.h11,
          p1.y * w.h00 + p2.y * w.h01 + 0.5f * (p2.y - p0.y) * w.h10 + 0.5f * (p3.y - p1.y) * w.h11};
}

// requires: t in [0, 1].   ensures: the point at t (p1 at 0, p2 at 1).
inline CurvePoint catmullRom(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, float t) {
  return catmullRomAt(p0, p1, p2, p3, hermiteWeights(t));
}

}  // namespace velmora
