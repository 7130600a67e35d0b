// The template's feature text (MFT), stored in the template container
// (template_container.h). Plain text, lines ending with "\n"; after the
// value(s) of a line the rest of it is ignored (the writer puts "//"
// comments there). Coordinates are integer pixels of the template picture
// with y downwards. Lines in order:
//
//   "%d %d"          resolution W, H (both >= 1)
//   "%d %d"          right eye
//   "%d %d"          left eye
//   "%d %d"          mouth
//   "%d %d %d %d"    crop rectangle left, top, right, bottom (L != R, T != B)
//   "%f"             morph ratio (negative: the overlay variant)
//   "%d"             group count G (0..6)
//   per group: "%d" count c (0..12), then c lines "%d %d"
//   "%d"             edge count E (0..256)
//   E lines "%d:%d %d:%d"   edge (group, point) to (group, point); both
//                    must name a point the groups above hold
//   every further line: a flag name at its start sets that flag (every name
//   is tried). "SKINCOLOR" is followed by the 21 numbers of a CTInfo_t,
//   "%f %f %f,%f %f %f %f %f %f %f %f %f,%f %f %f %f %f %f %f %f %f";
//   "OUT_EQHEIGHT" by "%d %d %d %d" (two points). Any other line, one that
//   begins with "#" included, is ignored; the writer emits a measured skin
//   colour as "# SKINCOLOR ..." that has no effect until the "# " goes.
//
// Every number must be finite. Reading converts a point (x, y) to x / W,
// 1 - y / H (normalised, y upwards).
#pragma once

#include <string>

#include "facekit/synth/colour_transfer.h"
#include "facekit/synth/template_flags.h"
#include "facekit/synth/vlm_types.h"

namespace velmora {

// The feature text as written, in pixels with y downwards.
struct MftData {
  int width, height;
  int rightEye[2], leftEye[2], mouth[2];
  int crop[4];  // left, top, right, bottom
  float ratio;
  int groupCount;
  int count[kFeatGroups];
  int points[kFeatGroups][kFeatGroupPoints][2];
  int edgeCount;
  vlmpointref_st edgeFirst[kMaxFeatEdges];
  vlmpointref_st edgeSecond[kMaxFeatEdges];
  bool flags[kTemplateFlagCount];
  CTInfo_t skin;          // read with SKINCOLOR
  int eqHeight[4];        // read with OUT_EQHEIGHT: x1 y1 x2 y2
  bool hasMeasuredSkin;   // writer only: emit "# SKINCOLOR" with measuredSkin
  CTInfo_t measuredSkin;
};

// requires: text holds size bytes (a terminating zero is not needed).
// ensures:  true and *out := the lines read; false and *reason set (out
//           then undefined) when a mandatory line is missing or malformed,
//           a count exceeds its capacity, an edge names a point that no
//           group holds, the resolution or crop is empty, or a number is
//           not finite.
bool parseMFT(const char* text, size_t size, MftData* out, const char** reason);

// requires: data within the capacities above.
// ensures:  the text that parseMFT reads back as data (flags as lines,
//           SKINCOLOR and OUT_EQHEIGHT with their numbers when set).
std::string formatMFT(const MftData& data);

// The feature text converted for the make-over.
struct MftTemplate {
  vlmfeature_st features;  // eyes, mouth, counts, points (edges not filled)
  vlmedgelist_st edges;
  int width, height;
  float ltrb[4];           // L / W, 1 - T / H, R / W, 1 - B / H
  float ratio;
  CTInfo_t skin;
  bool flags[kTemplateFlagCount];
};

// ensures: out := data normalised (points x / W, 1 - y / H; OUT_EQHEIGHT's
//          two points into points 5 and 6 of group 3).
void convertMFT(const MftData& data, MftTemplate* out);

// ensures: 0 with out filled from the container's feature text; 1 when the
//          container cannot be opened ("Can't open file :%s. Please check
//          the path.\n" on the error stream); 2 when its feature text is
//          missing or refused (the reason on the error stream).
int VLMReadMFT(MftTemplate* out, const char* path);

}  // namespace velmora
