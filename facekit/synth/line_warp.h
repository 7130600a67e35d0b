// Line-pair warp (field morphing): corresponding line segments in two frames
// move every point by the weighted mean of the displacements the line pairs
// imply. The warp is baked into a deformation map of normalised source
// positions per target cell, damped by a radial weight around the face, and
// applied to images with the bilinear sampler of vlm_image.h.
#pragma once

#include "facekit/synth/template_flags.h"
#include "facekit/synth/vlm_types.h"

namespace velmora {

// Room for every line the template reader accepts: 256 edges plus the 24
// lines of the two closed 12-point eye outlines (EYEFIT), two control points
// a line.
constexpr int kMaxWarpLines = kMaxFeatEdges + 2 * kFeatGroupPoints;
constexpr int kMaxControlPoints = 2 * kMaxWarpLines;

// A p segment shorter than this (normalised units) has no direction; such a
// line is refused.
constexpr float kMinWarpLineLength = 1e-6f;

// Control points in pairs: p in the frame where the map is evaluated (the
// target), q in the frame that is sampled (the source). Control points 2i
// and 2i + 1 form line i.
struct MLSD {
  int count;
  float p[kMaxControlPoints][2];
  float q[kMaxControlPoints][2];
};

void MLSDinit(MLSD* set);
// ensures: 1 and one control pair appended; 0 (set unchanged) when full.
int MLSDaddcp(MLSD* set, float px, float py, float qx, float qy);
// ensures: 1 and the line (p1, q1), (p2, q2) appended; 0 and the set
//          unchanged when it is full or |p2 - p1| < kMinWarpLineLength.
int MLSDaddline(MLSD* set, float p1x, float p1y, float p2x, float p2y, float q1x, float q1y,
                float q2x, float q2y);

// ensures: (x, y), a point of the p frame, := its position in the q frame;
//          unchanged when the set has no usable line. Returns 0.
int FBmorph(const MLSD* set, float* x, float* y);

// ensures: 0 when the distance d from (cx, cy) to (x, y) is <= r0, 1 when
//          d >= r1, (d - r0) / (r1 - r0) between.
float RadialFaceWeight(float cx, float cy, float r0, float r1, float x, float y);

// requires: flags has kTemplateFlagCount entries.
// ensures:  1 and map := the cells that send every target cell to the
//           normalised source position to sample (lines from target to
//           source edges, plus the eye outlines with EYEFIT; weight 1 with
//           NOFACEGAP or when the source has no group-0 point, else falling
//           from 1 at the face radius to 0 at 1.2 times it). 0 and map
//           without cells when the size is empty or too large, an edge or
//           group-0 count lies outside its array, the target has more
//           edges than the source, a line has zero length or allocation
//           fails.
int VLMDefMapGen(vlmdefmap_st* map, int width, int height, const vlmfeature_st* source,
                 const vlmfeature_st* target, const bool flags[kTemplateFlagCount]);

// ensures: the cells are freed and the pointer cleared.
void VLMDefMapFree(vlmdefmap_st* map);

// ensures:  1 and pixel (j, i) := the bilinear sample of the original image
//           at (cell.x width, cell.y height), in a new pixel buffer that
//           replaces (and frees) the image's; a map without cells
//           (NODEFORM) leaves the image as it is. 0 (image unchanged) when
//           the map's size differs from the image's or the new buffer cannot
//           be allocated.
int VLMDeformImg(vlmimg_st* image, const vlmdefmap_st* map);

}  // namespace velmora
