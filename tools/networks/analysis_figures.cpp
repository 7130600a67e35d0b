/*
 * Measures how far the facial points found by synthParamMain lie from a face's labelled landmarks,
 * in percent of the labelled eye distance. analysePhoto runs the analysis, checks the record's
 * shape, fills the errors and asks foundElsewhere whether the record belongs to another face.
 * analyseSquare takes the same path after squareAsPhoto has turned a stored square into photo
 * rows. percentiles condenses a list of figures, and photoToSquare converts labels from photo
 * pixels to square fractions.
 */
#include "tools/networks/analysis_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "facekit/analysis/synth_param_main.h"

namespace networks {

namespace {

float percentOf(Point a, Point b, float eyes) { return 100.0f * std::hypot(a.x - b.x, a.y - b.y) / eyes; }

Point recordPoint(const velmora::synthParam& r, int slot, int k) {
  return {r.parts[slot].points[k][0], r.parts[slot].points[k][1]};
}

Point recordMean(const velmora::synthParam& r, int slot, std::initializer_list<int> ks) {
  Point sum{0, 0};
  for (int k : ks) {
    sum.x += r.parts[slot].points[k][0];
    sum.y += r.parts[slot].points[k][1];
  }
  return {sum.x / float(ks.size()), sum.y / float(ks.size())};
}

// (a - b) in percent of the eye distance along the unit axis.
float percentAlong(Point a, Point b, Point axis, float eyes) {
  return 100.0f * ((a.x - b.x) * axis.x + (a.y - b.y) * axis.y) / eyes;
}

// The two points must differ, as their distance is the divisor.
Point unit(Point from, Point to) {
  const float d = std::hypot(to.x - from.x, to.y - from.y);
  return {(to.x - from.x) / d, (to.y - from.y) / d};
}

Point eyeMid(const Landmarks& l) {
  const Point a = firstEye(l), b = secondEye(l);
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The offset across the axis (along its normal n) of a polyline at the
// abscissa t along the axis from origin: linear between the two points that
// bracket t, else the nearest point's.
float heightAt(const Landmarks& l, std::initializer_list<int> line, Point origin, Point axis, float t) {
  const Point n{-axis.y, axis.x};
  float prevT = 0, prevH = 0, nearestH = 0, nearestD = 1e30f;
  bool first = true;
  for (int k : line) {
    const Point p = landmark(l, k);
    const float pt = (p.x - origin.x) * axis.x + (p.y - origin.y) * axis.y;
    const float ph = (p.x - origin.x) * n.x + (p.y - origin.y) * n.y;
    // A product of zero or less means t lies between the two abscissas, ends included; equal
    // abscissas are skipped to avoid dividing by zero. From (10, 4) to (20, 6), t = 12 gives 4 + 2
    // * 2 / 10 = 4.4.
    if (!first && (prevT - t) * (pt - t) <= 0 && pt != prevT) return prevH + (ph - prevH) * (t - prevT) / (pt - prevT);
    if (std::fabs(pt - t) < nearestD) {
      nearestD = std::fabs(pt - t);
      nearestH = ph;
    }
    prevT = pt;
    prevH = ph;
    first = false;
  }
  return nearestH;
}

}  // namespace

Point innerLipMiddle(const Landmarks& l) {
  const Point a = landmark(l, 60), b = landmark(l, 64);
  const float length = std::hypot(b.x - a.x, b.y - a.y);
  if (length <= 0) return a;
  const Point axis = unit(a, b), n{-axis.y, axis.x};
  const float t = length / 2;
  // Both chains run from 60 to 64, one through 61 to 63 and the other through 67 to 65. Heights of
  // 6 and -2 halfway along average to 2, measured from the line joining the corners.
  const float h = (heightAt(l, {60, 61, 62, 63, 64}, a, axis, t) + heightAt(l, {60, 67, 66, 65, 64}, a, axis, t)) / 2;
  return {a.x + t * axis.x + h * n.x, a.y + t * axis.y + h * n.y};
}

bool foundElsewhere(Point recordEyes, const Landmarks& face, const std::vector<Landmarks>& others) {
  const Point own = eyeMid(face);
  const float d = std::hypot(recordEyes.x - own.x, recordEyes.y - own.y);
  // More than one labelled eye distance away counts as elsewhere even with no other faces.
  // Otherwise another face must be strictly nearer, so a tie stays with this one.
  if (d > std::hypot(firstEye(face).x - secondEye(face).x, firstEye(face).y - secondEye(face).y)) return true;
  for (const Landmarks& o : others) {
    const Point m = eyeMid(o);
    if (std::hypot(recordEyes.x - m.x, recordEyes.y - m.y) < d) return true;
  }
  return false;
}

Percentiles percentiles(std::vector<float> v) {
  // Negative entries are dropped before counting, so count covers just the values used. Of five
  // sorted values the median is the third and p90 the fifth; with an even count the median is the
  // upper middle value.
  v.erase(std::remove_if(v.begin(), v.end(), [](float x) { return x < 0; }), v.end());
  Percentiles p;
  p.count = v.size();
  if (v.empty()) return p;
  std::sort(v.begin(), v.end());
  p.median = v[v.size() / 2];
  p.p90 = v[std::min(v.size() - 1, size_t(0.9 * double(v.size())))];
  p.peak = v.back();
  return p;
}

Landmarks photoToSquare(const Landmarks& l, int width, int height) {
  Landmarks out{};
  // x0 is the left edge of a centred square as high as the photo. At 640 x 480 it is 80, so x =
  // 320 becomes 0.5; a photo taller than wide gets a negative x0. The y axis is flipped, and photo
  // row 0 becomes 511/512.
  const float h = float(height), x0 = 0.5f * float(width) - 0.5f * h;
  for (int k = 0; k < kLandmarks; ++k) {
    out[size_t(2 * k)] = (l[size_t(2 * k)] - x0) / h;
    out[size_t(2 * k + 1)] = 511.0f / 512.0f - l[size_t(2 * k + 1)] / h;
  }
  return out;
}

AnalysisErrors analysePhoto(int width, int height, const unsigned char* rgb, const Landmarks& l,
                            const std::vector<Landmarks>& others) {
  AnalysisErrors e;
  velmora::synthParam* record = nullptr;
  const int result = velmora::synthParamMain(width, height, rgb, nullptr, &record);
  if (result == velmora::kSynthParamResource) {
    std::fprintf(stderr, "analysis: resource %s (%d)\n", velmora::synthParamLastResourceError().path,
                 velmora::synthParamLastResourceError().loaderResult);
  }
  // With no usable record, e goes back as it was constructed, so callers must check found before
  // using the figures.
  if (result != velmora::kSynthParamOk || !record) return e;
  const velmora::synthParam& r = *record;
  const float eyes = std::hypot(firstEye(l).x - secondEye(l).x, firstEye(l).y - secondEye(l).y);
  // The counts are checked first because the fixed point indices below depend on them.
  if (r.imageDirection == 0 && r.parts[velmora::kSlotFirstEye].count == 6 &&
      r.parts[velmora::kSlotSecondEye].count == 6 && r.parts[velmora::kSlotMouthLine].count == 5 &&
      r.parts[velmora::kSlotHeadOutline].count == 12) {
    e.found = true;
    e.eyeCentre[0] = percentOf(recordMean(r, velmora::kSlotFirstEye, {1, 2, 4, 5}), firstEye(l), eyes);
    e.eyeCentre[1] = percentOf(recordMean(r, velmora::kSlotSecondEye, {1, 2, 4, 5}), secondEye(l), eyes);
    // In both eyes the record's point 0 is paired with the corner nearer the nose (42, 39) and
    // point 3 with the outer one (45, 36).
    e.eyeCorner[0] = percentOf(recordPoint(r, velmora::kSlotFirstEye, 0), landmark(l, 42), eyes);
    e.eyeCorner[1] = percentOf(recordPoint(r, velmora::kSlotFirstEye, 3), landmark(l, 45), eyes);
    e.eyeCorner[2] = percentOf(recordPoint(r, velmora::kSlotSecondEye, 0), landmark(l, 39), eyes);
    e.eyeCorner[3] = percentOf(recordPoint(r, velmora::kSlotSecondEye, 3), landmark(l, 36), eyes);
    e.mouth = percentOf(recordPoint(r, velmora::kSlotMouthLine, 2), innerLipMiddle(l), eyes);
    e.mouthLipMean = percentOf(recordPoint(r, velmora::kSlotMouthLine, 2), mouthCentre(l), eyes);
    e.chin = percentOf(recordMean(r, velmora::kSlotHeadOutline, {6, 7}), landmark(l, 8), eyes);
    const Point mid{(firstEye(l).x + secondEye(l).x) / 2, (firstEye(l).y + secondEye(l).y) / 2};
    // Both axes come from the labels, so the signs hold for a tilted face: up is positive towards
    // the eyes, across towards the first eye. With eyes 60 pixels apart, a mouth found 3 pixels
    // too near the eyes gives mouthUp = 5.
    const Point up = unit(mouthCentre(l), mid), across = unit(secondEye(l), firstEye(l));
    e.mouthAcross = percentAlong(recordPoint(r, velmora::kSlotMouthLine, 2), mouthCentre(l), across, eyes);
    e.mouthUp = percentAlong(recordPoint(r, velmora::kSlotMouthLine, 2), mouthCentre(l), up, eyes);
    // Uses labels alone: it shows how far the midpoint of the mouth corners lies from mouthCentre,
    // a baseline for reading mouthAcross and mouthUp.
    const Point corners{(landmark(l, 48).x + landmark(l, 54).x) / 2, (landmark(l, 48).y + landmark(l, 54).y) / 2};
    e.cornersAcross = percentAlong(corners, mouthCentre(l), across, eyes);
    e.cornersUp = percentAlong(corners, mouthCentre(l), up, eyes);
    e.chinUp = percentAlong(recordMean(r, velmora::kSlotHeadOutline, {6, 7}), landmark(l, 8), up, eyes);
    const Point c1 = recordMean(r, velmora::kSlotFirstEye, {1, 2, 4, 5}), c2 = recordMean(r, velmora::kSlotSecondEye, {1, 2, 4, 5});
    e.eyeMidpoint = {(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
    e.elsewhere = foundElsewhere(e.eyeMidpoint, l, others);
  }
  // Reached even when the shape check fails, so a record obtained on success is released; r must
  // not be used afterwards.
  velmora::releaseSynthParamRecord(record);
  return e;
}

std::vector<unsigned char> squareAsPhoto(const Square& square) {
  std::vector<unsigned char> rgb(size_t(kSquare) * kSquare * 3);
  for (int r = 0; r < kSquare; ++r) {
    // The square is stored bottom row first, so photo row 0 comes from square row 511. The lowest
    // byte of a pixel is channel 0, and the top byte is ignored.
    const uint32_t* row = &square.pixels[size_t(kSquare - 1 - r) * kSquare];
    for (int c = 0; c < kSquare; ++c) {
      for (int ch = 0; ch < 3; ++ch) rgb[(size_t(r) * kSquare + size_t(c)) * 3 + size_t(ch)] = (row[c] >> (8 * ch)) & 255;
    }
  }
  return rgb;
}

AnalysisErrors analyseSquare(const Square& square, const std::vector<Landmarks>& others) {
  // A 512 x 512 photo is its own analysis square (photo row i becomes
  // square row 511 - i): the labels stay as they are.
  return analysePhoto(kSquare, kSquare, squareAsPhoto(square).data(), square.points, others);
}

}  // namespace networks
