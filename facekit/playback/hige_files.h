// Readers of the beard point files (formats in hige.h; writers there too).
#pragma once

#include "facekit/playback/hige.h"

namespace velmora {

// ensures: 1 with values x0..x5, y0..y5; -1 when the file is missing; 0
//          when it is short, holds a count other than 6 or a non-finite
//          number (values untouched).
int readHigePoints(const char* path, float values[kHigeValues]);
int readHigeMesh(const char* path, float values[kHigeValues]);

}  // namespace velmora
