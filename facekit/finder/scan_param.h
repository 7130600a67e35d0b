// The records of a cascade scan: one scaleParam per window size, one
// scanParam per scan with its candidates (at most kMaxCandidates), and the
// helpers that fill them. Positions are pixels of the current image, x to
// the right and y down the rows; window points are (x, y) in window units.
#pragma once

#include "facekit/finder/machine_param.h"

namespace velmora {

constexpr int kMaxCandidates = 500;
constexpr int kMaxChildAngles = 8;

// One window size of a scan.
struct scaleParam {
  float scale;      // s = window size / cascade window width (pixels per unit)
  int side;         // square side d = cal4s5n(s); 0 skips this size
  int x, y;         // first window position (top-left corner)
  int xRange;       // the last position is first + range
  int yRange;
  int winWidth;     // window width and height in pixels
  int winHeight;
  int step;         // between positions: max(1, cal4s5n(stepRatio x s))
  float halfScale;  // s / 2
  int area;         // d x d, the feature normaliser
  float stretch;    // x stretch of the features, 1.0
  float spare[3];   // -1.0
};

// The candidates of one scan.
struct scanParam {
  float score[kMaxCandidates];
  int angle[kMaxCandidates];        // degrees (tree scans and grouping)
  int childAngle[kMaxChildAngles];  // angles of the tree's children (0, 20, -20 for faces)
  int count;                        // candidates held, at most kMaxCandidates
  int rect[kMaxCandidates][4];      // x, y, width, height
  float centre[kMaxCandidates][2];  // x, y
  int searchRect[4];                // x, y, width, height
  // [0] the detector (for trees the 0-degree child; its kind picks the
  // search), [1] the tree parent, [2] and [3] the other children. Borrowed.
  machineParam* machine[4];
  int spare[5];
  int treeCount;  // children used: 3 for faces, 0 for eyes
  int rotMode;    // rotation mode 0-3 of the features
  int mirror;     // 0 or 1: features mirrored (x := winW - x - 1)
};

// requires: t has n records whose winWidth (useHeight 0) or winHeight
//           (useHeight != 0) is set; winW >= 1.
// ensures:  scale, side, step, halfScale, area, stretch and spare of each
//           record, from its window size.
void calcScaleParams(int n, scaleParam* t, int winW, int useHeight, float stepRatio);

// requires: t has n records filled by calcScaleParams with their window
//           sizes; rect has 4 ints (x, y, width, height) of anchor positions.
// ensures:  each record's first position (x, y, both >= 0) and ranges, so
//           that the anchor (ax, ay) of the window (window units) sweeps rect
//           and a window never passes the right or bottom edge of an image
//           of imageWidth x imageHeight.
void rectToLeftBottom(int n, scaleParam* t, const int* rect, int ax, int ay, int imageWidth,
                      int imageHeight);

// requires: m has 1 entry (count 0), 3 (count 1 or 2) or 4 (count > 2).
// ensures:  r's mirror flag, cascade [0], with count > 0 also [1] and [2],
//           with count > 2 also [3]; rotation mode := mode when it is 0-3.
void setMachine(scanParam* r, machineParam* const* m, int mode, int mirror, int count);

}  // namespace velmora
