/*
 * Turns labelled photos into network input in three stages: photos are loaded with their landmarks
 * flipped to y up, faces are selected and marked as held or not, and each face is resampled into
 * an augmented square from which a frame is cut. The square's pixels and its landmarks come from
 * the same centre, side and roll, so a change to the sampling in makeSquare needs the matching
 * change in toSquareUnits. Selected faces point into the loaded photos, which must stay alive and
 * unmoved while they are used.
 */
#include "tools/networks/face_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "facekit/analysis/analysis_square.h"
#include "facekit/analysis/cal/cal_sample.h"
#include "tools/networks/points_table.h"

namespace networks {

namespace {

// Index of the landmark that takes each landmark's role in a mirrored face.
constexpr int kMirror[kLandmarks] = {
    16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  26, 25, 24, 23, 22, 21,
    20, 19, 18, 17, 27, 28, 29, 30, 35, 34, 33, 32, 31, 45, 44, 43, 42, 47, 46, 39, 38, 37, 36,
    41, 40, 54, 53, 52, 51, 50, 49, 48, 59, 58, 57, 56, 55, 64, 63, 62, 61, 60, 67, 66, 65};

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// FNV-1a written out, because std::hash may differ between libraries and would then move
// identities between the tuning groups.
uint32_t identityHash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Blurs along rows into tmp, then along columns back into px, which equals a square box at the
// cost of two lines. Clamped indices repeat the edge pixels, so n is 2 * radius + 1 even in a
// corner.
void boxBlur(std::vector<uint32_t>& px, int radius) {
  if (radius <= 0) return;
  std::vector<uint32_t> tmp(px.size());
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<uint32_t>& src = pass == 0 ? px : tmp;
    std::vector<uint32_t>& dst = pass == 0 ? tmp : px;
    for (int r = 0; r < kSquare; ++r) {
      for (int c = 0; c < kSquare; ++c) {
        int sum[3] = {0, 0, 0}, n = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int rr = pass == 0 ? r : std::clamp(r + k, 0, kSquare - 1);
          const int cc = pass == 0 ? std::clamp(c + k, 0, kSquare - 1) : c;
          const uint32_t w = src[size_t(rr) * kSquare + size_t(cc)];
          for (int ch = 0; ch < 3; ++ch) sum[ch] += int(w >> (8 * ch) & 255);
          ++n;
        }
        dst[size_t(r) * kSquare + size_t(c)] =
            0xFF000000u | uint32_t(sum[2] / n) << 16 | uint32_t(sum[1] / n) << 8 | uint32_t(sum[0] / n);
      }
    }
  }
}

// Where the square of a face lies in its photo: centre and side in photo
// pixels.
struct SquarePlace {
  Point centre;
  float side;
};

SquarePlace squarePlace(const Landmarks& face, const Augment& a) {
  const Point e1 = firstEye(face), e2 = secondEye(face), m = mouthCentre(face);
  const float eyeDist = distance(e1, e2);
  // The centre lies halfway between the eye midpoint and the mouth centre, hence a quarter of each
  // eye and half of the mouth.
  return {{(e1.x + e2.x) / 4 + m.x / 2 + a.shiftX * eyeDist, (e1.y + e2.y) / 4 + m.y / 2 + a.shiftY * eyeDist},
          eyeDist / (0.16f * a.scale)};
}

}  // namespace

std::vector<LandmarkPhoto> readLandmarkPhotos(const std::string& points, const std::string& dir) {
  std::map<std::string, std::vector<Landmarks>> byStem;
  std::vector<std::string> order;
  for (const LabelledFace& f : readPointsTable(points)) {
    // The map sorts by stem, so order keeps the sequence of first appearance in the table; a stem
    // with several rows becomes one photo with several faces.
    if (!byStem.count(f.stem)) order.push_back(f.stem);
    byStem[f.stem].push_back(f.points);
  }
  std::vector<LandmarkPhoto> photos;
  for (const std::string& stem : order) {
    LandmarkPhoto p;
    if (!cascades::readPpm(dir + "/" + stem + ".ppm", &p.photo)) {
      std::fprintf(stderr, "networks: no copy of %s, skipped\n", stem.c_str());
      continue;
    }
    p.photo.stem = stem;
    // Row 0 from the top becomes height - 1, the last memory row.
    const float flip = float(p.photo.height - 1);
    for (Landmarks l : byStem[stem]) {
      for (int k = 0; k < kLandmarks; ++k) l[size_t(2 * k + 1)] = flip - l[size_t(2 * k + 1)];
      p.faces.push_back(l);
    }
    photos.push_back(std::move(p));
  }
  return photos;
}

Point landmark(const Landmarks& l, int k) { return {l[size_t(2 * k)], l[size_t(2 * k + 1)]}; }

Point meanOf(const Landmarks& l, int first, int last) {
  Point sum{0, 0};
  for (int k = first; k <= last; ++k) {
    sum.x += l[size_t(2 * k)];
    sum.y += l[size_t(2 * k + 1)];
  }
  const float n = float(last - first + 1);
  return {sum.x / n, sum.y / n};
}

Point firstEye(const Landmarks& l) { return meanOf(l, 42, 47); }
Point secondEye(const Landmarks& l) { return meanOf(l, 36, 41); }
Point mouthCentre(const Landmarks& l) { return meanOf(l, 60, 67); }

Landmarks mirrored(const Landmarks& l) {
  Landmarks out{};
  for (int k = 0; k < kLandmarks; ++k) {
    // Negation alone leaves x below zero for a face in the square; toSquareUnits adds the shift
    // that brings it back.
    out[size_t(2 * k)] = -l[size_t(2 * kMirror[k])];
    out[size_t(2 * k + 1)] = l[size_t(2 * kMirror[k] + 1)];
  }
  return out;
}

// The draws run in a fixed order, but blur and noise take a second one only when chosen, so adding
// or moving a draw changes the later augmentations of the same seed. The shifts keep their full
// range when strong is false.
Augment randomAugment(std::mt19937& rng, bool strong) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float k = strong ? 1.0f : 0.5f;
  Augment a;
  a.roll = (unit(rng) * 2 - 1) * k * 15.0f * float(M_PI) / 180.0f;
  a.scale = 1.0f + (unit(rng) * 2 - 1) * k * 0.3f;
  a.shiftX = (unit(rng) * 2 - 1) * 0.3f;
  a.shiftY = (unit(rng) * 2 - 1) * 0.3f;
  a.mirror = unit(rng) < 0.5f;
  // Strong gives radius 1 or 2; otherwise the product stays below 1 and the radius is 1.
  a.blur = unit(rng) < 0.3f ? float(1 + int(unit(rng) * 2.0f * k)) : 0.0f;
  a.noise = unit(rng) < 0.3f ? unit(rng) * 8.0f * k : 0.0f;
  a.gain = 1.0f + (unit(rng) * 2 - 1) * 0.3f * k;
  a.bias = (unit(rng) * 2 - 1) * 30.0f * k;
  return a;
}

const char* const kValidationConditions[5] = {"plain", "roll", "scale", "blur", "noise"};

// A name that matches no condition gives the unchanged square, which is how "plain" works. Only
// roll and scale draw from rng.
Augment validationAugment(const std::string& c, std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Augment a;
  if (c == "roll") a.roll = (unit(rng) * 2 - 1) * 15.0f * float(M_PI) / 180.0f;
  if (c == "scale") a.scale = 0.7f + 0.6f * unit(rng);
  if (c == "blur") a.blur = 2;
  if (c == "noise") a.noise = 8;
  return a;
}

std::vector<TrainingFace> selectFaces(const std::vector<LandmarkPhoto>& photos, const cascades::Split& split,
                                      Measure measure) {
  std::vector<TrainingFace> faces;
  for (const LandmarkPhoto& p : photos) {
    if (split.isDrawing(p.photo.stem)) continue;
    const bool heldOut = split.heldFace(p.photo.stem);
    if (measure == Measure::tuning && heldOut) continue;
    // Hashing the identity rather than the stem keeps all photos of one person on the same side of
    // the tuning split.
    const bool held = measure == Measure::tuning ? identityHash(cascades::identityOf(p.photo.stem)) % 5 == 1 : heldOut;
    for (const Landmarks& l : p.faces) {
      if (distance(firstEye(l), secondEye(l)) < 12.0f) continue;  // too small to learn from
      faces.push_back({&p, &l, held});
    }
  }
  return faces;
}

Landmarks toSquareUnits(const Landmarks& face, const Augment& a, const Landmarks& points) {
  // The inverse of makeSquare's sampling.
  const SquarePlace place = squarePlace(face, a);
  const float c = std::cos(a.roll), s = std::sin(a.roll);
  Landmarks out{};
  for (int k = 0; k < kLandmarks; ++k) {
    const float dx = points[size_t(2 * k)] - place.centre.x, dy = points[size_t(2 * k + 1)] - place.centre.y;
    // Rotates by -roll, undoing the rotation that makeSquare applies to its sampling offsets.
    const float u = c * dx + s * dy, v = -s * dx + c * dy;
    // makeSquare samples at pixel centres, so unit j / 512 stands for pixel j and the centre of
    // the place falls at 255.5 / 512, not at one half.
    out[size_t(2 * k)] = u / place.side + 0.5f - 0.5f / kSquare;
    out[size_t(2 * k + 1)] = v / place.side + 0.5f - 0.5f / kSquare;
  }
  if (a.mirror) {
    Landmarks flipped = mirrored(out);
    // Together with the negation this maps x to 511 / 512 - x, so pixel j goes to pixel 511 - j,
    // as the negated u does in makeSquare.
    for (int k = 0; k < kLandmarks; ++k) flipped[size_t(2 * k)] += 1.0f - 1.0f / kSquare;
    out = flipped;
  }
  return out;
}

void makeSquare(const LandmarkPhoto& photo, const Landmarks& face, const Augment& a, std::mt19937& rng,
                Square* out) {
  const SquarePlace place = squarePlace(face, a);
  const Point centre = place.centre;
  const float side = place.side;
  const float c = std::cos(a.roll), s = std::sin(a.roll);
  const float mx = a.mirror ? -1.0f : 1.0f;
  const velmora::st_image view = const_cast<cascades::Photo&>(photo.photo).view();
  const uint32_t* src = reinterpret_cast<const uint32_t*>(view.pixels);
  out->pixels.assign(size_t(kSquare) * kSquare, 0);
  for (int i = 0; i < kSquare; ++i) {
    for (int j = 0; j < kSquare; ++j) {
      const float u = mx * ((float(j) + 0.5f) / kSquare - 0.5f) * side;
      // Rows count upward in y like the photo's memory rows, so v needs no flip.
      const float v = ((float(i) + 0.5f) / kSquare - 0.5f) * side;
      const float x = centre.x + c * u - s * v, y = centre.y + s * u + c * v;
      out->pixels[size_t(i) * kSquare + size_t(j)] =
          cal_getInterpoUI(src, x, y, photo.photo.width, photo.photo.height);
    }
  }
  out->points = toSquareUnits(face, a, face);
  // Blur comes before noise and light; in the other order it would smooth the noise away.
  boxBlur(out->pixels, int(a.blur));
  // The distribution needs a positive deviation, so 1 fills in when there is no noise, and then
  // nothing is drawn from it.
  std::normal_distribution<float> noise(0.0f, a.noise > 0 ? a.noise : 1.0f);
  for (uint32_t& w : out->pixels) {
    const float n = a.noise > 0 ? noise(rng) : 0.0f;
    uint32_t packed = 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
      // The one n is shared by the three channels, which keeps the noise grey. Gain 1.15 and bias
      // 15 take 220 to 268, which is clamped to 255.
      const float v = a.gain * float(w >> (8 * ch) & 255) + a.bias + n;
      packed |= uint32_t(std::clamp(int(std::lround(v)), 0, 255)) << (8 * ch);
    }
    w = packed;
  }
}

// On false, out is left untouched, so a reused Frame still holds the previous face.
bool makeFrame(const Square& square, Point eye1, Point eye2, Frame* out) {
  const float eyes[4] = {eye1.x * kSquare, eye1.y * kSquare, eye2.x * kSquare, eye2.y * kSquare};
  float frame[4], inFrame[4];
  if (!velmora::faceFrameFromEyes(eyes, frame, inFrame)) return false;
  out->left = frame[0];
  out->bottom = frame[2];
  out->side = frame[1] - frame[0];
  out->eye1 = {inFrame[0], inFrame[1]};
  out->eye2 = {inFrame[2], inFrame[3]};
  // The buffers get their full size first because the samplers write through bare pointers; the
  // greys are then made from the colour image, so that has to be filled before them.
  out->colour512.assign(size_t(kSquare) * kSquare, 0);
  out->grey512.assign(size_t(kSquare) * kSquare, 0);
  out->grey256.assign(size_t(kSquare / 2) * (kSquare / 2), 0);
  out->grey128.assign(size_t(kSquare / 4) * (kSquare / 4), 0);
  velmora::sampleFaceColour512(square.pixels.data(), frame, out->colour512.data());
  velmora::makeFaceGreys(out->colour512.data(), out->grey512.data(), out->grey256.data(), out->grey128.data());
  return true;
}

}  // namespace networks
