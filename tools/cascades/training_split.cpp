#include "tools/cascades/training_split.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "tools/cascades/training_photos.h"

namespace cascades {

namespace {

constexpr const char* kGridPrefix = "sk_lfw_subset_";

uint32_t stemHash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

bool Split::heldFace(const std::string& stem) const {
  if (stem.rfind(kGridPrefix, 0) == 0) {
    const int n = std::atoi(stem.c_str() + std::string(kGridPrefix).size());
    return gridOneIn > 0 && n % gridOneIn == 0;
  }
  return isValidationIdentity(identityOf(stem), faceIdentities);
}

bool Split::isDrawing(const std::string& stem) const {
  return isValidationIdentity(identityOf(stem), drawings);
}

bool Split::heldNoFace(const std::string& stem) const {
  return noFaceOneIn > 0 && stemHash(stem) % uint32_t(noFaceOneIn) == 0;
}

bool Split::tuneFace(const std::string& stem) const {
  return !heldFace(stem) && !isDrawing(stem) && stemHash(identityOf(stem)) % 5 == 1;
}

Split readSplit(const std::string& path) {
  Split split;
  for (const std::string& line : readLines(path)) {
    std::istringstream in(line);
    std::string key;
    std::string value;
    in >> key >> value;
    if (key == "face") split.faceIdentities.push_back(value);
    if (key == "drawing") split.drawings.push_back(value);
    if (key == "lfw-one-in") split.gridOneIn = std::atoi(value.c_str());
    if (key == "nofaces-one-in") split.noFaceOneIn = std::atoi(value.c_str());
  }
  return split;
}

}  // namespace cascades
