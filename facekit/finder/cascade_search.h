// The cascade searches: square windows of every size of a scale table slide
// over an integral image, and each position runs a cascade (or a tree of a
// parent cascade gating up to three children). Accepted windows become the
// candidates of a scanParam. Shared by the recognition pipeline and the
// cascade trainer (which can scan its test images with them).
#pragma once

#include <cstdint>

#include "facekit/finder/scan_param.h"

namespace velmora {

// The image a search reads: its integral image and size, and an optional
// scratch buffer of width x height ints. With the scratch set, every scale
// first fills it with the square sums of its side (fillBoxSums) and the
// features read those: the same values as from the integral image, so the
// candidates are bit-identical; only faster. With a second scratch of
// width x height int16 as well, rows of windows one or two apart read the sums
// narrowed to 16 bits where they fit (narrowRowsServe).
struct searchImage {
  const int* integral;
  int width;
  int height;
  int* boxSums;          // optional scratch, or null for the plain search
  int16_t* narrowSums;   // optional scratch beside boxSums, or null
};

// All searches: requires img's integral image of width x height ints, r's
// cascades for the variant (sound records; see setMachine) and t with n
// records (calcScaleParams, rectToLeftBottom). For each record with a side
// above 0 and a stretch above 0 the cascades are prepared for its scale,
// then windows at y = max(t.y, 1) .. t.y' + yRange and x = max(t.x, 1) ..
// x' + xRange in steps of t.step are evaluated; a window whose squares would
// pass the image edge is not evaluated. An accepted window with a margin
// above 0 is stored while r->count < kMaxCandidates: score, rectangle (x, y,
// width x stretch, height; swapped for rotation modes 1 and 2), centre
// (x + s/2 + kx s, y + s/2 + ky s) with the scaled key point. Candidates add
// to those r already holds. Returns r->count.

// Kind 0, stages independent.
int searchByCascade(const searchImage* img, scanParam* r, const scaleParam* t, int n, int direct);
// Kind 0 with previous-stage votes.
int searchByCascadeInherit(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                           int direct);
// Kind 1.
int searchByCascadeReal(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                        int direct);
// Kind 0 tree: parent [1] gates children [0], [2] and (treeCount >= 3) [3],
// the last prepared mirrored; each accepting child c gives a candidate with
// angle childAngle[c]. With direct set the parent's own result is stored.
int searchByCascadeTree(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                        int direct);
// Kind 1 tree.
int searchByCascadeRealTree(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                            int direct);

// requires: as the searches, for an image of width x height; tree set for
//           the tree searches (parent and children), else cascade [0] alone.
// ensures:  area := the first and last column, first and last row of the
//           grey pixels whose values the search's square sums take (the
//           same for either kind); returns 1, or 0 when it reads none (area
//           then unset). Prepares the cascades for the scales as the search
//           does.
int searchReadArea(int width, int height, scanParam* r, const scaleParam* t, int n, int tree, int direct,
                   int area[4]);

// Prepares cascade [0] of r for scale s with r's mirror flag and rotation
// mode (scaleMachineFeatures).
void scalePixdifFeatures(scanParam* r, float s, float stretch);
// The same for cascade m with the given mirror flag and r's rotation mode.
void scalePixdifFeaturesTree(scanParam* r, machineParam* m, float s, float stretch, int mirror);

}  // namespace velmora
