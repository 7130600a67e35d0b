/*
 * Turns option text into jitter settings, then moves a pair of eye points by normal draws scaled
 * by the distance between them. Text that fails to parse leaves the settings as they were.
 */
#include "tools/networks/eye_jitter.h"

#include <cmath>
#include <cstdlib>

namespace networks {

namespace {

bool parseNumber(const char* text, char end, float low, float high, float* out, const char** next) {
  char* stop = nullptr;
  const double v = std::strtod(text, &stop);
  // NaN passes both range comparisons, so isfinite has to reject it; the end test turns away
  // trailing text such as "0.05x".
  if (stop == text || *stop != end || !std::isfinite(v) || v < low || v > high) return false;
  *out = float(v);
  *next = stop + (end ? 1 : 0);
  return true;
}

}  // namespace

bool parseEyeJitter(const char* text, bool tail, EyeJitter* j) {
  const char* next = text;
  if (!tail) return parseNumber(text, '\0', 0.0f, 0.3f, &j->sigma, &next);
  float share = 0, sigma = 0;
  if (!parseNumber(next, ',', 0.0f, 1.0f, &share, &next) || !parseNumber(next, '\0', 0.0f, 0.3f, &sigma, &next)) {
    return false;
  }
  j->tailShare = share;
  j->tailSigma = sigma;
  return true;
}

void jitterEyes(const EyeJitter& j, Point t1, Point t2, std::mt19937& rng, std::mt19937& pick, Point* e1,
                Point* e2) {
  const float d = std::hypot(t1.x - t2.x, t1.y - t2.y);
  std::normal_distribution<float> jitter(0.0f, 1.0f);
  std::uniform_real_distribution<float> share(0.0f, 1.0f);
  auto move = [&](Point t) {
    // With the eyes 0.2 apart and sigma 0.05, each coordinate gets a deviation of 0.01.
    const float s = (j.tailShare > 0 && share(pick) < j.tailShare ? j.tailSigma : j.sigma) * d;
    const float dx = s * jitter(rng);
    return Point{t.x + dx, t.y + s * jitter(rng)};
  };
  *e1 = move(t1);
  *e2 = move(t2);
}

}  // namespace networks
