// Reading a photo (PNG, or JPEG when the tool is built with libjpeg) into
// RGB24 rows from the top, and writing RGB24 as PNG.
#pragma once

#include <string>
#include <vector>

namespace analysis_tool {

struct Photo {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// ensures: true with the photo, or false with *error saying why.
bool readPhoto(const std::string& path, Photo* photo, std::string* error);
bool writePng(const std::string& path, const Photo& photo, std::string* error);

}  // namespace analysis_tool
