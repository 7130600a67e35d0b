// The labeller's points table: one line per face, "stem<TAB>x0 y0 ... x67
// y67", the 68 landmarks in photo pixels with rows from the top, faces of
// one photo in the order the labeller found them.
#pragma once

#include <string>
#include <vector>

#include "tools/networks/face_samples.h"

namespace networks {

struct LabelledFace {
  std::string stem;
  Landmarks points;  // pixels, rows from the top
};

// Lines without a tab or without 136 finite numbers are skipped.
std::vector<LabelledFace> readPointsTable(const std::string& path);

// Written through a temporary file and a rename, so a failed write leaves
// the old table; false when it cannot be written.
bool writePointsTable(const std::string& path, const std::vector<LabelledFace>& faces);

}  // namespace networks
