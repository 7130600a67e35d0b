/*
 * Runs the finder on labelled photos and measures the eyes it finds against the labels. One path
 * frames a single face with faceCut and searches the filled square with searchFaceSquare; the
 * other, productTurn, searches the whole photo at successive turns. Labels are moved into the
 * searched square's coordinates before comparing, by toSquare for a cut and by toAnalysisSquare
 * for a whole photo, and errors are in labelled eye distances. The finder holds the result of its
 * last search, so boxes and eyes must be read before the next one.
 */
#include "tools/cascades/held_out_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "facekit/analysis/analysis_square.h"
#include "tools/cascades/training_plan.h"
#include "tools/cascades/window_sampler.h"

namespace cascades {

void Timing::add(double ms) {
  total += ms;
  worst = std::max(worst, ms);
  ++runs;
}

// Only the recognize call is timed, and a search that finds nothing counts as a run too. Use eyes
// only when this returns true.
bool findEyes(velmora::testRecognition* finder, int* square, float* eyes, Timing* timing) {
  velmora::st_image img{kCutSide, kCutSide, square};
  const auto t0 = std::chrono::steady_clock::now();
  finder->recognize(&img);
  timing->add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  return finder->getFaceNum(0) > 0 && finder->getEyePosi(eyes, 0, 0) == 0;
}

// The kept face is recognised by address, so keep must point into p.faces; an equal copy would be
// covered as well. Null covers all the faces.
Photo withOthersCovered(const LabelledPhoto& p, const FaceLabel* keep) {
  Photo photo = p.photo;
  const int grey[3] = {128, 128, 128};
  for (const FaceLabel& l : p.faces) {
    if (&l == keep) continue;
    const float r = 1.5f * eyeDistance(l);
    const float cx = 0.5f * (l.rightX + l.leftX);
    // Memory rows run upward, so subtracting moves the patch down the face. At an eye distance of
    // 40, r is 60 and the patch reaches 42 above the eyes' midpoint and 78 below it.
    const float cy = 0.5f * (l.rightY + l.leftY) - 0.3f * r;
    for (int y = std::max(0, int(cy - r)); y < std::min(photo.height, int(cy + r)); ++y) {
      for (int x = std::max(0, int(cx - r)); x < std::min(photo.width, int(cx + r)); ++x) {
        photo.pixels[size_t(y) * size_t(photo.width) + size_t(x)] = velmora::setrgb(grey);
      }
    }
  }
  return photo;
}

// Eyes are compared in order, the first pair with (rx, ry), and ed must not be zero.
float eyeError(const float* eyes, float rx, float ry, float lx, float ly, float ed, float* e1, float* e2) {
  *e1 = std::hypot(eyes[0] - rx, eyes[1] - ry) / ed;
  *e2 = std::hypot(eyes[2] - lx, eyes[3] - ly) / ed;
  return std::max(*e1, *e2);
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// middle two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void addSquareCost(FaceTreeCost* tree, const uint32_t* square, SearchCost* cost, std::vector<TreePass>* passes) {
  velmora::st_image src{velmora::kSquareSide, velmora::kSquareSide,
                        reinterpret_cast<int*>(const_cast<uint32_t*>(square))};
  velmora::st_image small{};
  // When the shrink fails, cost and passes stay as they were.
  if (velmora::contractImage_if_ac(&src, &small, float(velmora::kSquareSide) / float(kSearchShortSide))) return;
  std::vector<int> grey(size_t(small.width) * size_t(small.height));
  velmora::getBrightness(&small, grey.data());
  tree->addImage(grey.data(), small.width, small.height, cost, passes);
  velmora::releaseImagePixels(&small);
}

namespace {

// Writes the found face's box of a bottom-up square, widened by half a box
// on every side and clipped to the square, as a PPM (rows from the top).
bool writeFaceCrop(const velmora::testRecognition& finder, const uint32_t* square, const std::string& path) {
  int rect[4];
  if (finder.getFaceRect(rect, 0, 0) != 0) return false;
  const int n = velmora::kSquareSide;
  // The box is x, y, width, height: x 100 with width 80 becomes 60 to 220, twice as wide before
  // clipping.
  const int x0 = std::max(0, rect[0] - rect[2] / 2);
  const int y0 = std::max(0, rect[1] - rect[3] / 2);
  const int x1 = std::min(n, rect[0] + rect[2] + rect[2] / 2);
  const int y1 = std::min(n, rect[1] + rect[3] + rect[3] / 2);
  if (x1 <= x0 || y1 <= y0) return false;
  return writePpmRegion(path, reinterpret_cast<const int*>(square), n, x0, y0, x1, y1);
}

// Logs the windows of a square that pass the face tree, with the child and
// its margin over the last stage threshold.
void logTreePasses(FaceTreeCost* tree, const uint32_t* square, const std::string& name, int turn) {
  // The tree is run over the square again just to list its windows; this cost is dropped so that
  // the caller's totals do not count it.
  SearchCost unused;
  std::vector<TreePass> passes;
  addSquareCost(tree, square, &unused, &passes);
  std::fprintf(stderr, "face in %s turn %d: %zu tree windows:", name.c_str(), turn, passes.size());
  for (const TreePass& p : passes) {
    std::fprintf(stderr, " [child %d margin %.2f at %d,%d size %d]", p.child, double(p.margin), p.x, p.y, p.size);
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

// Returns the first turn at which eyes are found, or -1 when none gives any. The eyes are in the
// square of that turn, not of the unturned photo.
int productTurn(velmora::testRecognition* finder, const Photo& photo, float* eyes, Timing* timing,
                FaceTreeCost* tree, SearchCost* cost, const std::string& crop) {
  const std::vector<unsigned char> rgb = topDownRgb(photo);
  std::vector<unsigned char> copy(rgb.size());
  std::vector<uint32_t> square(size_t(velmora::kSquareSide) * velmora::kSquareSide);
  for (int t = 0; t < velmora::kTurnTries; ++t) {
    int w = 0;
    int h = 0;
    // Each turn starts again from the unturned rgb, so t is the whole turn and not a step added to
    // the last one.
    velmora::turnPhoto(rgb.data(), photo.width, photo.height, t, copy.data(), &w, &h);
    velmora::resampleAnalysisSquare(copy.data(), w, h, square.data());
    // Cost is taken from the unturned square alone, so each photo counts once however many turns
    // it needs.
    if (t == 0 && tree) addSquareCost(tree, square.data(), cost);
    if (findEyes(finder, reinterpret_cast<int*>(square.data()), eyes, timing)) {
      if (tree) logTreePasses(tree, square.data(), photo.stem, t);
      if (!crop.empty() && !writeFaceCrop(*finder, square.data(), crop + "_turn" + std::to_string(t) + ".ppm")) {
        std::fprintf(stderr, "cannot write the crop %s\n", crop.c_str());
      }
      return t;
    }
  }
  return -1;
}

// Maps a label into the analysis square of the unturned photo, whose side is the photo's height
// after halving. A photo of 3000 x 4000 gives k = 4, w = 750 and h = 1000, so its left edge lies
// 125 halved pixels inside the square.
void toAnalysisSquare(const Photo& photo, const FaceLabel& l, float* out) {
  float w = float(photo.width);
  float h = float(photo.height);
  float k = 1.0f;
  for (int hh = photo.height; hh > 1024; hh >>= 1) k *= 2.0f;
  w = std::floor(w / k);
  h = std::floor(h / k);
  const float step = h / float(velmora::kSquareSide);
  const float pts[4] = {l.rightX, l.rightY, l.leftX, l.leftY};
  for (int e = 0; e < 2; ++e) {
    const float x = pts[2 * e] / k;
    // Labels count rows from the bottom; the row is taken from the top for scaling and turned back
    // to bottom-up below.
    const float top = (float(photo.height - 1) - pts[2 * e + 1]) / k;
    out[2 * e] = (x - 0.5f * w + 0.5f * h) / step;
    out[2 * e + 1] = float(velmora::kSquareSide - 1) - top / step;
  }
}


// Scale divides the side, so a smaller scale cuts a wider square and shows a smaller face. With an
// eye distance of 100 in a large photo, the side is 950 at scale 1 and 1900 at 0.5. The short-side
// limit applies before that division, so the cut may still reach past the photo.
Cut faceCut(const Photo& photo, const FaceLabel& l, float scale, float roll) {
  const float ed = eyeDistance(l);
  const float side = std::min({float(photo.width), float(photo.height), 5.0f * 1.9f * ed});
  const float cx = 0.5f * (l.rightX + l.leftX);
  const float cy = 0.5f * (l.rightY + l.leftY) - 0.15f * 1.9f * ed;
  return Cut{cx, cy, side / scale, roll};
}

float squareEyeErrors(const Cut& cut, const float* eyes, const FaceLabel& l, float* e1, float* e2) {
  float rx, ry, lx, ly;
  toSquare(cut, l.rightX, l.rightY, &rx, &ry);
  toSquare(cut, l.leftX, l.leftY, &lx, &ly);
  return eyeError(eyes, rx, ry, lx, ly, std::hypot(rx - lx, ry - ly), e1, e2);
}

// True means only that eyes were found, however far off; callers set their own limit on e1 and e2.
// On false, e1, e2 and found are left unwritten.
bool searchFaceSquare(velmora::testRecognition* finder, int* square, const Cut& cut, const FaceLabel& l,
                      Timing* timing, float* e1, float* e2, float* found) {
  float eyes[4];
  if (!findEyes(finder, square, eyes, timing)) return false;
  squareEyeErrors(cut, eyes, l, e1, e2);
  if (found) std::copy(eyes, eyes + 4, found);
  return true;
}

// The eyes must come from the unturned square, since toAnalysisSquare knows no turn. One label
// with both eyes within 0.25 eye distances is enough.
bool onLabelledFace(const LabelledPhoto& p, const float* eyes) {
  for (const FaceLabel& l : p.faces) {
    float q[4];
    toAnalysisSquare(p.photo, l, q);
    const float ed = std::hypot(q[0] - q[2], q[1] - q[3]);
    float e1 = 0.0f;
    float e2 = 0.0f;
    if (eyeError(eyes, q[0], q[1], q[2], q[3], ed, &e1, &e2) <= 0.25f) return true;
  }
  return false;
}

}  // namespace cascades
