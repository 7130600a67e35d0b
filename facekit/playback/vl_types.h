// Small records of the public playback classes.
#pragma once

namespace velmora {

// A viewport in pixels of the bound frame buffer (x, y from the bottom left).
struct vlRect {
  int x, y, width, height;
};

// Degrees about x, y and z.
struct vlRotation {
  float x, y, z;
};

}  // namespace velmora
