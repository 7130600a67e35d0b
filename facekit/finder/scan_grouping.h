// Grouping of scan candidates: overlapping windows merge into groups (with
// a score-weighted angle for the face tree), near-duplicate groups merge,
// and candidates sort by score. Also the element copies of scan records.
#pragma once

#include "facekit/finder/scan_param.h"

namespace velmora {

constexpr int kMaxGroups = 30;

// requires: r holds r->count candidates.
// ensures:  r's candidates replaced by their groups in the order made: a
//           candidate joins the first group whose anchor (first member's
//           centre and width aw) is within posTol x aw in x and y and whose
//           width differs by less than sizeTol x aw; otherwise it starts a
//           group while fewer than kMaxGroups exist, else it is dropped.
//           Group centre = mean centre, rectangle = (int) mean, score = sum
//           of scores, angle = the anchor's. Mode 1 sorts first.
void groupRects(scanParam* r, float posTol, float sizeTol, int mode);

// As groupRects, with angles: members are counted per child angle (the
// first treeCount of childAngle); centre and rectangle are means over the
// members with a child angle, score their score sum, and angle the
// score-weighted mean angle truncated toward zero.
void groupRectsTree(scanParam* r, float posTol, float sizeTol);

// requires: r holds r->count groups.
// ensures:  each kept entry j absorbs every later kept entry k within
//           posTol x w_j in x and y and sizeTol x w_j in width (k is removed;
//           j takes k's data when k scores higher); kept entries move
//           forward in their order and r->count becomes their number.
void groupDoubleDetectionTree(scanParam* r, float posTol, float sizeTol);

// Copies candidate k into slot j when score j < score k.
void mergeRotScanParamElemTree(scanParam* r, int j, int k);

// Orders r's candidates by score, highest first; equal scores keep order.
void sortScanParam(scanParam* r);

// Copies search rectangle, count, rotation mode, mirror flag, cascade [0],
// tree count, child angles and every candidate.
void copyScanParam(scanParam* dst, const scanParam* src);

// Candidate `from` (score, angle, rectangle, centre) over candidate `to`.
void copyScanParamElem(scanParam* r, int to, int from);
void copyScanParamElemEachOtherTree(scanParam* dst, const scanParam* src, int to, int from);

}  // namespace velmora
