// Screenshots: the bound frame buffer read back and written as an RGB PNG
// (rows from the top).
#pragma once

#include <string>

namespace desktop {

bool writeScreenshot(int width, int height, const std::string& path, std::string* error);

}  // namespace desktop
