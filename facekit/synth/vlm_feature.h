// Operations on the make-over's feature sets (vlm_types.h): edges from point
// references, affine transforms, the morph between two sets, the matrix of
// the eyes and mouth, rectangle conversion and the additional-images hooks.
#pragma once

#include "facekit/synth/mat3f.h"
#include "facekit/synth/vlm_types.h"

namespace velmora {

// ensures: 1, features' edge count := edges' count, edge k's first end :=
//          the point of the k-th first reference, the second end likewise;
//          0 (features unchanged) when the count lies outside 0..256 or a
//          reference outside the 6 x 12 point groups.
int VLMFeatEdge(vlmfeature_st* features, const vlmedgelist_st* edges);

// requires: ltrb = {left, top, right, bottom} with left != right, top != bottom.
// ensures:  out := the point in the rectangle's own unit square; out may be in.
void VLMLTRBPosConv(float out[2], const float in[2], const float ltrb[4]);

// ensures: M applied to the eyes, the mouth, the first count points of every
//          group and both ends of every edge.
void VLMFeatTransform(vlmfeature_st* features, Mat3f M);

// requires: a's counts within 0..12 and edge count within 0..256; out may be a or b.
// ensures:  eyes, mouth, group 0 and edge ends := (1 - t) b + t a; counts,
//           edge count and groups 1-5 := a's.
void VLMFeatMorph(vlmfeature_st* out, const vlmfeature_st* a, const vlmfeature_st* b, float t);

// ensures: [[le.x, re.x, m.x], [le.y, re.y, m.y], [1, 1, 1]]. target x inv(source)
//          maps the source's eyes and mouth onto the target's.
Mat3f GetFeatMat3f(const vlmfeature_st* features);

// The additional images of a template; only the empty set reaches these, and
// for it they do nothing.
void VLMAddImgsApplyFeat(vlmaddimgs_st* images, vlmfeature_st* features);
void VLMAddImgsOutput(vlmaddimgs_st* images, const vlmdefmap_st* map, Mat3f M, vlmimg_st* output);

}  // namespace velmora
