// Head model fitting: the mouth line, the eye localisers and the head
// outline model fitted on the face grey 128 with a boundary image made by
// segmenting the face colour; then the six parts in the record's units.
// Face-frame units unless stated; the 128 x 128 images cover the face frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/eye_parts.h"
#include "facekit/analysis/graph.h"
#include "facekit/analysis/head.h"
#include "facekit/analysis/head_resources.h"
#include "facekit/analysis/synth_param_main.h"

namespace velmora {

namespace {

// Turns the landmarks and the grey and colour images held in AnalysisState into six point lists.
// fitHeadModel runs the steps in a fixed order: the mouth line first, because the head outline
// takes its third anchor from it, then the eye parts, the head outline and last the change to
// square units. Inside the outline step one local head model carries the gauge and outline from
// mode to mode. fitHeadTemplateBySegmentation reads that outline, may pull its chin in, and makes
// the boundary image by letting inner, mouth and outer masks vote on each colour segment.
constexpr int kS = 128;
constexpr int kSS = kS * kS;

struct V2 {
  float x, y;
};

// The analysis square's bounds in face-frame units: left, right, bottom, top.
void squareBounds(const AnalysisState& s, float* b) {
  const float side = s.frame[1] - s.frame[0];
  // This inverts the left + side * x of partsToSquare: with a frame from 0.25 to 0.75 the square's
  // left edge 0 becomes -0.5, so it lies outside the face frame.
  b[0] = (0 - s.frame[0]) / side;
  b[1] = (511.0f / 512 - s.frame[0]) / side;
  b[2] = (0 - s.frame[2]) / side;
  b[3] = (511.0f / 512 - s.frame[2]) / side;
}

// Column / row band limits outside the square in 128-pixel units.
struct Bands {
  int cL, cR, rB, rT;
};

// The limits themselves count as outside. A left bound of 0.25 gives 32 + 1, so columns 0 to 33
// are outside; a right bound of 0.75 gives 96 - 1, so columns from 95 on are. A bound beyond the
// image still leaves a border two pixels wide, 0 and 1 or 126 and 127.
Bands bandsOf(const float* b) {
  auto low = [](float v) { return v < 0 ? 1 : clampIndex(truncatedPixel(128 * v) + 1, kS); };
  auto high = [](float v) { return v >= 1 ? 126 : clampIndex(truncatedPixel(128 * v) - 1, kS); };
  return {low(b[0]), high(b[1]), low(b[2]), high(b[3])};
}

bool inBands(const Bands& k, int r, int c) { return c <= k.cL || c >= k.cR || r <= k.rB || r >= k.rT; }

// The outline frame of the segmentation fit: M + u Le uhat + v Lm mhat.
struct OutlineFrame {
  V2 M, u, m;
  float Le, Lm;
  // The axes carry separate lengths and need not be perpendicular: (0, 0) is the mouth, (0, 1) the
  // middle between the eyes and (0.5, 1) the first eye.
  V2 map(float gu, float gv) const {
    return {M.x + gu * Le * u.x + gv * Lm * m.x, M.y + gu * Le * u.y + gv * Lm * m.y};
  }
};

OutlineFrame outlineFrame(const AnalysisState& s) {
  OutlineFrame f{};
  f.M = {s.mouth[0], s.mouth[1]};
  const float dx = s.eyes[0] - s.eyes[2], dy = s.eyes[1] - s.eyes[3];
  f.Le = std::hypot(dx, dy);
  // Coinciding points would divide by zero, so the axis falls back to a unit vector; the length
  // stays 0 and map then ignores that coordinate.
  f.u = f.Le > 0 ? V2{dx / f.Le, dy / f.Le} : V2{1, 0};
  const float mx = (s.eyes[0] + s.eyes[2]) / 2 - f.M.x, my = (s.eyes[1] + s.eyes[3]) / 2 - f.M.y;
  f.Lm = std::hypot(mx, my);
  f.m = f.Lm > 0 ? V2{mx / f.Lm, my / f.Lm} : V2{0, 1};
  return f;
}

// The 128 x 128 colour image of the face frame with the outside of the
// square painted blue.
void faceColour128(const AnalysisState& s, const Bands& bands, Image<rgb>* image) {
  std::vector<unsigned char> planes[3], smooth(kSS);
  for (auto& p : planes) p.resize(kSS);
  for (int r = 0; r < kS; ++r) {
    for (int c = 0; c < kS; ++c) {
      const uint32_t w = s.colour512[(4 * r + 2) * kFaceSide + 4 * c + 2];
      for (int k = 0; k < 3; ++k) planes[k][r * kS + c] = static_cast<unsigned char>((w >> (8 * k)) & 255);
    }
  }
  for (auto& p : planes) {
    // The planes are filtered before the blue is painted, so the blue cannot mix into face colours
    // next to the bands.
    simple_filter2(p.data(), smooth.data(), 1, kS, kS);
    p = smooth;
  }
  for (int r = 0; r < kS; ++r) {
    for (int c = 0; c < kS; ++c) {
      const int i = r * kS + c;
      image->at(c, r) = inBands(bands, r, c) ? rgb{0, 0, 255} : rgb{planes[0][i], planes[1][i], planes[2][i]};
    }
  }
}

// Step 7: a chin within 0.125 of the mouth line's middle is pulled together.
void checkChin(const AnalysisState& s, head* model, float* f, float* g) {
  const synthParamPart& mouth = s.parts[kSlotMouthLine];
  float* o = model->outline;
  const V2 c{(o[12] + o[14]) / 2, (o[13] + o[15]) / 2};
  const float d = std::hypot(c.x - mouth.points[2][0], c.y - mouth.points[2][1]);
  *f = std::min(1.0f, (1.2f * d / 0.15f) * (1.2f * d / 0.15f));
  *g = std::min(1.0f, 0.9f * (1.2f * d / 0.15f) * (1.2f * d / 0.15f));
  if (*f >= 1) return;
  // The factor equals 8 * d but never drops below 0.7. A distance of 0.1 gives f = 0.64, g = 0.576
  // and factor 0.8; at 0.05 f is 0.16 and the floor 0.7 applies. Points 6 and 7 keep their common
  // middle.
  const float factor = std::max(std::sqrt(*f), 0.7f);
  for (int k : {6, 7}) {
    o[2 * k] = c.x + (o[2 * k] - c.x) * factor;
    o[2 * k + 1] = c.y + (o[2 * k + 1] - c.y) * factor;
  }
  head::makeGaugeFromData(model->P, o, model->gauge);
}

void drawClosed(const std::vector<V2>& pts, unsigned char value, unsigned char* img) {
  std::vector<float> flat;
  for (const V2& p : pts) {
    flat.push_back(p.x);
    flat.push_back(p.y);
  }
  cal_drawSpline(static_cast<int>(pts.size()), 2, flat.data(), value, img, kS, kS);
}

void fillFrom(V2 p, unsigned char value, unsigned char* img, int dy = 0) {
  cal_fill(truncatedPixel(128 * p.x), truncatedPixel(128 * p.y) + dy, value, img, kS - 1, kS, kS);
}

void mouthImage(const AnalysisState& s, const OutlineFrame& fr, float f, float g, unsigned char* img) {
  const auto& mp = s.parts[kSlotMouthLine].points;
  V2 p[5];
  for (int k = 0; k < 5; ++k) p[k] = {mp[k][0], mp[k][1]};
  // The shift follows the mouth-to-eye axis, shortened by f and g, so a chin close to the mouth
  // also gets a thinner mouth band.
  const V2 a{f * fr.m.x, g * fr.m.y};
  auto plus = [](V2 q, V2 d, float w) { return V2{q.x + w * d.x, q.y + w * d.y}; };
  V2 Z[5], L[5];
  for (int k = 0; k < 5; ++k) {
    Z[k] = plus(p[k], a, 0.11f);
    L[k] = plus(p[k], a, k == 2 ? -0.15f : -0.14f);
  }
  // Each end point lies beyond its mouth corner by f times the corner's distance from the middle:
  // with f = 1 a corner 0.1 away is extended to 0.2, before the small step towards the chin.
  const V2 Q0 = plus(plus(p[0], {p[0].x - p[2].x, p[0].y - p[2].y}, f), fr.m, -0.05f);
  const V2 Q6 = plus(plus(p[4], {p[4].x - p[2].x, p[4].y - p[2].y}, f), fr.m, -0.05f);
  drawClosed({Q0, Z[0], Z[1], Z[2], Z[3], Z[4], Q6, L[4], L[3], L[2], L[1], L[0]}, 255, img);
  fillFrom({(Z[2].x + L[2].x) / 2, (Z[2].y + L[2].y) / 2}, 255, img);
}

// Step 10: a segment's character from the class image's counts.
int characterOf(int n, int lo, int mid, int hi) {
  if (hi > 0) {
    // A segment that touches sure face and no background is face. With 40 face, 100 undecided and
    // 100 background pixels the share 0.35 * 255 * 40 / 100 gives 35; with twice as much face as
    // background it gives 178, and from about 2.9 times on it is capped at 255.
    if (lo == 0) return 255;
    if (static_cast<float>(mid) / static_cast<float>(n) > 0.7f) return 64;
    return static_cast<int>(std::min(255.0f, 0.35f * 255 * static_cast<float>(hi) / static_cast<float>(lo)));
  }
  return lo > 0 ? 0 : 64;
}

}  // namespace

// The boundary image of the head model (128 x 128 bytes, face 255).
// requires: model ready, its outline current; boundary 128 x 128 bytes.
// ensures:  0, or -5 when a work image cannot be allocated.
int fitHeadTemplateBySegmentation(AnalysisState& s, head* model, unsigned char* boundary) {
  std::memcpy(model->templateGauge, s.tables->headTemplate, sizeof model->templateGauge);
  float b[4];
  squareBounds(s, b);
  const Bands bands = bandsOf(b);
  Image<rgb> image(kS, kS);
  if (!image.ok()) return -5;
  faceColour128(s, bands, &image);
  int regions = 0;
  forest* f = nullptr;
  std::unique_ptr<Image<rgb>> segmented(graph::segment_image(&image, 0.1f, 70, 2, &regions, &f));
  // Both results are owned before either is tested, so the early return frees whichever one
  // exists.
  std::unique_ptr<forest> trees(f);
  if (!segmented || !trees) return -5;
  std::vector<int> labels(kSS, 0);
  segment** segments = nullptr;
  const int n = graph::make_segments(segmented.get(), trees.get(), &segments, labels.data(), kS, kS);
  // Only the count and the label of each pixel are needed from here on, so the segment list is
  // released at once.
  graph::close_segments(&segments, n);

  const OutlineFrame fr = outlineFrame(s);
  const float* tg = model->templateGauge;
  std::vector<V2> inner(12), outer(12);
  const float innerU[12] = {0.5f, 0.5f, 0.55f, 0.6f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.55f};
  for (int k = 0; k < 12; ++k) {
    float v = tg[2 * k + 1];
    // The inner curve must stay well inside the face, so its u is roughly halved and its heights
    // at the top, the mouth level and the chin are fixed. Here v = 1 is the eye line, 0 the mouth
    // and -0.15 slightly beyond the mouth; points 3, 4, 9 and 10 keep the template's height.
    if (k == 0 || k == 1) v = 1.15f;
    if (k == 2 || k == 11) v = 1.0f;
    if (k == 5 || k == 8) v = 0.0f;
    if (k == 6 || k == 7) v = -0.15f;
    inner[k] = fr.map(tg[2 * k] * innerU[k], v);
    const bool chin = k == 6 || k == 7;
    outer[k] = fr.map(tg[2 * k] * (chin ? 2.5f : 1.5f), tg[2 * k + 1] * (chin ? 2.0f : 1.0f));
    // The lower points are kept at row 1 or above, so the curve does not leave the image and the
    // fill's seed two rows further on falls inside it.
    if (k >= 5 && k <= 8) outer[k].y = std::max(outer[k].y, 1.01f / 128);
  }
  std::vector<unsigned char> F(kSS, 0), mouth(kSS, 0), K(kSS, 0), P(kSS, 0), B8(kSS, 0);
  drawClosed(inner, 128, F.data());
  fillFrom(fr.M, 255, F.data());
  float cf = 1, cg = 1;
  // This must precede mouthImage, which uses the two factors. It also changes the model's outline
  // and gauge, so building a boundary image can move the chin the later modes see.
  checkChin(s, model, &cf, &cg);
  mouthImage(s, fr, cf, cg, mouth.data());
  drawClosed(outer, 128, K.data());
  fillFrom({(outer[6].x + outer[7].x) / 2, (outer[6].y + outer[7].y) / 2}, 128, K.data(), 2);
  for (int r = 0; r < kS; ++r) {
    for (int c = 0; c < kS; ++c) {
      const int i = r * kS + c;
      // The order sets the priority: the bands clear the undecided 128 to background, then the
      // inner face and the mouth override both. The inner curve's own line is 128 in F and so does
      // not count as sure face.
      if (inBands(bands, r, c)) K[i] = 0;
      if (F[i] == 255 || mouth[i] == 255) K[i] = 255;
    }
  }
  // Each segment's character from K, painted into P.
  std::vector<int> total(static_cast<size_t>(std::max(n, 1)), 0), lo(total), mid(total), hi(total);
  for (int i = 0; i < kSS; ++i) {
    const int l = labels[i];
    // Pixels without a valid label are left out of the counts and stay 0 in P.
    if (l < 0 || l >= n) continue;
    ++total[l];
    (K[i] <= 31 ? lo : K[i] < 200 ? mid : hi)[l]++;
  }
  for (int i = 0; i < kSS; ++i) {
    const int l = labels[i];
    if (l >= 0 && l < n) P[i] = static_cast<unsigned char>(characterOf(total[l], lo[l], mid[l], hi[l]));
  }
  simple_filter2(P.data(), B8.data(), 8, kS, kS);
  // A quarter of the sharp image is mixed into the filtered one: P = 255 over B8 = 100 gives 100 +
  // 38 = 138, and P = 0 gives 75. The result lies between the two, so it fits a byte.
  for (int i = 0; i < kSS; ++i) boundary[i] = static_cast<unsigned char>(B8[i] + (P[i] - B8[i]) / 4);
  return 0;
}

void locateEyeParts(AnalysisState& s) {
  auto search = std::make_unique<EyeSearch>();
  search->nets = s.nets;
  const float dx = s.eyes[0] - s.eyes[2], dy = s.eyes[1] - s.eyes[3], len = std::hypot(dx, dy);
  search->ux = len > 0 ? dx / len : 1.0f;
  search->uy = len > 0 ? dy / len : 0.0f;
  const float ux = search->ux, uy = search->uy;
  for (int eye = 0; eye < 2; ++eye) {
    const float* E = s.eyes + 2 * eye;
    const float* B = s.brows + 2 * eye;
    search->eye = eye;
    search->axisC = eye == 0 ? uy : -uy;
    search->axisS = ux;
    // Eye patches span a quarter of a face-frame unit, hence the factor 4, and the first eye's
    // patch is mirrored, hence its negative sign.
    search->browOffset[0] = (eye == 0 ? -4.0f : 4.0f) * (B[0] - E[0]);
    search->browOffset[1] = 4 * (B[1] - E[1]);
    cutEyePatch(s.grey512, E, ux, uy, eye, search->patch);
    locateFaceParts(*search);
    const float sign = eye == 0 ? -1.0f : 1.0f;
    synthParamPart& outline = s.parts[eye == 0 ? kSlotFirstEye : kSlotSecondEye];
    synthParamPart& region = s.parts[eye == 0 ? kSlotFirstEyeRegion : kSlotSecondEyeRegion];
    outline.count = 6;
    region.count = 12;
    for (int k = 0; k < 6; ++k) {
      // This undoes the patch scale and mirroring: a patch x of 0.7 lies 0.05 below E[0] for the
      // first eye and 0.05 above it for the second.
      outline.points[k][0] = E[0] + sign * (search->P[2 * k] - 0.5f) / 4;
      outline.points[k][1] = E[1] + (search->P[2 * k + 1] - 0.5f) / 4;
    }
    for (int k = 0; k < 12; ++k) {
      region.points[k][0] = E[0] + sign * (search->Q[2 * k] - 0.5f) / 4;
      region.points[k][1] = E[1] + (search->Q[2 * k + 1] - 0.5f) / 4;
    }
  }
}

namespace {

// Step 11: the head outline model on face grey 128.
int fitHeadOutline(AnalysisState& s) {
  head model;
  model.sideTableSize = kSideListSize;
  model.leftSideTable = s.leftSides;
  model.rightSideTable = s.rightSides;
  model.sideTAxis = s.sideU;
  model.sideNAxis = s.sideM;
  model.sideOrigin = s.sideOrigin;
  if (model.init() != 0) return -5;
  // The second eye comes first in P, and the mouth anchor is the middle point of the fitted mouth
  // line, not s.mouth.
  const float P[6] = {s.eyes[2], s.eyes[3], s.eyes[0], s.eyes[1], s.parts[kSlotMouthLine].points[2][0],
                      s.parts[kSlotMouthLine].points[2][1]};
  std::memcpy(model.P, P, sizeof P);
  squareBounds(s, model.limits);
  std::memcpy(model.templateGauge, s.tables->headTemplate, sizeof model.templateGauge);
  model.templateLoaded = true;
  // The patch buffer exists only after init(), and evalPrepare() changes it in place, so the model
  // works on its own copy of the grey image.
  std::memcpy(model.patch, s.grey128, kSS);
  AnalysisNetworks& n = *s.nets;
  const float* E1 = s.eyes;
  const float* E2 = s.eyes + 2;
  model.evalPrepare();
  model.doEvalMode00();
  model.doEvalMode0(n.headMode(0), n.headMode(10), n.headMode(11), E1[0], E1[1], E2[0], E2[1], s.mouth[0],
                    s.mouth[1]);
  // The u of chin points 6 and 7 is saved before the segmentation, because checkChin may narrow
  // them; the second chin pass receives these earlier values.
  const float u6 = model.gauge[12], u7 = model.gauge[14];
  std::vector<unsigned char> boundary(kSS, 0);
  if (fitHeadTemplateBySegmentation(s, &model, boundary.data()) != 0) return -5;
  model.doEvalMode567_2(boundary.data(), n.headMode(5), n.headMode(6), n.headMode(7));
  char mapPath[1024 + 32];
  if (!headResourcePath(mapPath, sizeof mapPath, s.resourceDir, kJawMapName)) return kHeadResourceMissing;
  const int r = model.doEvalMode0_2nd(n.headMode(0), n.headMode(10), n.headMode(11), E1[0], E1[1], E2[0], E2[1],
                                      s.mouth[0], s.mouth[1], mapPath, u6, u7);
  if (r == head::kJawMapUnreadable) return kHeadResourceMissing;
  // A non-zero result other than the unreadable map repeats the boundary image and the side modes
  // on the model as the second chin pass left it. Zero keeps the earlier boundary.
  if (r != 0) {
    if (fitHeadTemplateBySegmentation(s, &model, boundary.data()) != 0) return -5;
    model.doEvalMode567_2(boundary.data(), n.headMode(5), n.headMode(6), n.headMode(7));
  }
  model.doEvalMode8(boundary.data(), n.headMode(8));
  synthParamPart& part = s.parts[kSlotHeadOutline];
  part.count = head::kPoints;
  for (int k = 0; k < head::kPoints; ++k) {
    part.points[k][0] = model.outline[2 * k];
    part.points[k][1] = model.outline[2 * k + 1];
  }
  return 0;
}

// Step 13: face-frame units to the analysis square (the record's window
// covers the whole square, so the window step is the identity).
void partsToSquare(AnalysisState& s) {
  const float left = s.frame[0], side = s.frame[1] - s.frame[0], bottom = s.frame[2], height = s.frame[3] - s.frame[2];
  for (int p = 0; p < 6; ++p) {
    synthParamPart& part = s.parts[p];
    for (int k = 0; k < part.count; ++k) {
      // The points are converted in place, so this must run once and after every step that reads
      // face-frame parts. With left 0.2 and side 0.5, x = 0.6 becomes 0.5.
      part.points[k][0] = left + side * part.points[k][0];
      part.points[k][1] = bottom + height * part.points[k][1];
    }
    s.parts2[p] = part;
  }
}

}  // namespace

int fitHeadModel(AnalysisState& s) {
  fitMouthLine(s);
  std::vector<uint32_t> half(256 * 256);
  cal_halfImage_ui(s.square, half.data(), kFaceSide);
  cal_halfImage_ui(half.data(), s.squareColour128, 256);
  stageClockMark(kStageMouthLine);
  locateEyeParts(s);
  stageClockMark(kStageEyeParts);
  const int r = fitHeadOutline(s);
  stageClockMark(kStageHeadOutline);
  // On failure the parts stay in face-frame units and parts2 is not filled here, so callers must
  // test the result before using either.
  if (r != 0) return r;
  partsToSquare(s);
  return 0;
}

}  // namespace velmora
