// The capture's PNG files (rendered frames, composed pictures): always
// 8-bit RGBA (colour type 6), alpha kept even where every pixel is opaque,
// written atomically (a temporary file renamed over the target).
#pragma once

#include <cstdint>
#include <string>

// requires: pixels hold width x height RGBA pixels, rows from the top.
// ensures: true when the file is written; false with a reason otherwise,
//          the old file untouched.
bool writeRgbaPng(const std::string& path, int width, int height, const uint8_t* pixels, std::string* error);
