// The analysis record's points in the pixels of the photo it came from.
#pragma once

namespace analysis_tool {

// requires: (x, y) analysis-square units (y up); the photo width x height
//           and the record's image direction.
// ensures:  (*px, *py) the photo pixel (column, row from the top).
void squareToPhoto(float x, float y, int width, int height, int imageDirection, float* px, float* py);

}  // namespace analysis_tool
