/*
 * Reads and writes labelled faces as text, one line each, with numbers printed so that reading
 * them back gives the same floats.
 */
#include "tools/networks/points_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "facekit/analysis/replace_file.h"

namespace networks {

std::vector<LabelledFace> readPointsTable(const std::string& path) {
  std::ifstream in(path);
  std::vector<LabelledFace> faces;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    LabelledFace f{line.substr(0, tab), {}};
    const char* p = line.c_str() + tab + 1;
    int k = 0;
    // strtof skips blanks before a number and leaves end at p when there is none. k reaches 136
    // only for a complete line; text after that is ignored.
    for (; k < 2 * kLandmarks; ++k) {
      char* end = nullptr;
      f.points[size_t(k)] = std::strtof(p, &end);
      if (end == p || !std::isfinite(f.points[size_t(k)])) break;
      p = end;
    }
    if (k == 2 * kLandmarks) faces.push_back(f);
  }
  return faces;
}

bool writePointsTable(const std::string& path, const std::vector<LabelledFace>& faces) {
  std::string text;
  char number[32];
  for (const LabelledFace& f : faces) {
    text += f.stem;
    for (int k = 0; k < 2 * kLandmarks; ++k) {
      // Nine significant digits restore a float exactly, and with separator, sign and exponent
      // they fit in 32 bytes.
      std::snprintf(number, sizeof number, "%c%.9g", k == 0 ? '\t' : ' ', double(f.points[size_t(k)]));
      text += number;
    }
    text += '\n';
  }
  return velmora::replaceFileContents(path.c_str(), text.data(), text.size());
}

}  // namespace networks
