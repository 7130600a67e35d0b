// Feature-set operations of the make-over; points normalised 0..1, y up.
#include "facekit/synth/vlm_feature.h"

#include "facekit/contract.h"

namespace velmora {
namespace {

// Builds, moves and blends sets of feature points, and derives the matrix used to align two sets.
// VLMFeatEdge copies coordinates out of the point groups, so the edges do not follow later changes
// to the points. For that reason the transform and the morph handle edge ends as well as points.
// Edges should be built after the groups are filled and before the set is transformed.
void transformPoint(const Mat3f& M, float p[2]) { applyMat3f(M, p[0], p[1], &p[0], &p[1]); }

void blendPoint(float out[2], const float a[2], const float b[2], float t) {
  out[0] = (1.0f - t) * b[0] + t * a[0];
  out[1] = (1.0f - t) * b[1] + t * a[1];
}

bool refInRange(const vlmpointref_st& r) {
  return r.group >= 0 && r.group < kFeatGroups && r.point >= 0 && r.point < kFeatGroupPoints;
}

}  // namespace

int VLMFeatEdge(vlmfeature_st* features, const vlmedgelist_st* edges) {
  if (edges->count < 0 || edges->count > kMaxFeatEdges) return 0;
  // All references are checked before the first write, so a bad one late in the list cannot leave
  // the set half changed.
  for (int k = 0; k < edges->count; ++k)
    if (!refInRange(edges->first[k]) || !refInRange(edges->second[k])) return 0;
  features->edgeCount = edges->count;
  for (int k = 0; k < edges->count; ++k) {
    const vlmpointref_st& a = edges->first[k];
    const vlmpointref_st& b = edges->second[k];
    for (int c = 0; c < 2; ++c) {
      features->edgeFirst[k][c] = features->points[a.group][a.point][c];
      features->edgeSecond[k][c] = features->points[b.group][b.point][c];
    }
  }
  return 1;
}

void VLMLTRBPosConv(float out[2], const float in[2], const float ltrb[4]) {
  const float left = ltrb[0], top = ltrb[1], right = ltrb[2], bottom = ltrb[3];
  VL_REQUIRE(left != right && top != bottom, "rectangle %g %g %g %g", left, top, right, bottom);
  const float x = (in[0] - left) / (right - left);
  // Dividing by top - bottom puts 0 at the bottom edge and 1 at the top, whichever way the axis
  // runs. With bottom 0.4 and top 0.8, y = 0.5 gives 0.1 / 0.4 = 0.25. Points outside the
  // rectangle are not clamped and fall outside 0..1.
  const float y = (in[1] - bottom) / (top - bottom);
  out[0] = x;
  out[1] = y;
}

void VLMFeatTransform(vlmfeature_st* features, Mat3f M) {
  transformPoint(M, features->leftEye);
  transformPoint(M, features->rightEye);
  transformPoint(M, features->mouth);
  for (int g = 0; g < kFeatGroups; ++g)
    for (int k = 0; k < features->count[g] && k < kFeatGroupPoints; ++k)
      transformPoint(M, features->points[g][k]);
  for (int k = 0; k < features->edgeCount && k < kMaxFeatEdges; ++k) {
    transformPoint(M, features->edgeFirst[k]);
    transformPoint(M, features->edgeSecond[k]);
  }
}

void VLMFeatMorph(vlmfeature_st* out, const vlmfeature_st* a, const vlmfeature_st* b, float t) {
  VL_REQUIRE(a->edgeCount >= 0 && a->edgeCount <= kMaxFeatEdges, "edge count %d", a->edgeCount);
  blendPoint(out->leftEye, a->leftEye, b->leftEye, t);
  blendPoint(out->rightEye, a->rightEye, b->rightEye, t);
  blendPoint(out->mouth, a->mouth, b->mouth, t);
  for (int g = 0; g < kFeatGroups; ++g) {
    // The counts of a bound the loops below for both inputs; those of b are not read, so b needs
    // valid points at the same indices.
    VL_REQUIRE(a->count[g] >= 0 && a->count[g] <= kFeatGroupPoints, "group %d count %d", g,
                a->count[g]);
    out->count[g] = a->count[g];
  }
  for (int k = 0; k < a->count[0]; ++k) blendPoint(out->points[0][k], a->points[0][k], b->points[0][k], t);
  for (int g = 1; g < kFeatGroups; ++g)
    for (int k = 0; k < a->count[g]; ++k) {
      out->points[g][k][0] = a->points[g][k][0];
      out->points[g][k][1] = a->points[g][k][1];
    }
  out->edgeCount = a->edgeCount;
  for (int k = 0; k < a->edgeCount; ++k) {
    blendPoint(out->edgeFirst[k], a->edgeFirst[k], b->edgeFirst[k], t);
    blendPoint(out->edgeSecond[k], a->edgeSecond[k], b->edgeSecond[k], t);
  }
}

Mat3f GetFeatMat3f(const vlmfeature_st* f) {
  // Each point is a column with 1 as its third entry, which lets a matrix product include
  // translation. The matrix can be inverted only when the eyes and mouth do not lie on one line.
  return Mat3f{{f->leftEye[0], f->rightEye[0], f->mouth[0], f->leftEye[1], f->rightEye[1],
                f->mouth[1], 1.0f, 1.0f, 1.0f}};
}

void VLMAddImgsApplyFeat(vlmaddimgs_st* images, vlmfeature_st*) {
  VL_REQUIRE(images->count == 0, "additional images are not supported (%d)", images->count);
}

void VLMAddImgsOutput(vlmaddimgs_st* images, const vlmdefmap_st*, Mat3f, vlmimg_st*) {
  VL_REQUIRE(images->count == 0, "additional images are not supported (%d)", images->count);
}

}  // namespace velmora
