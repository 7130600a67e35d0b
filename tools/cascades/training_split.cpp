/*
 * Decides which side of the split a photo belongs to and hands callers the photos of one side.
 * readSplit fills a Split from key and value lines, faceSide and noFaceSide turn a stem into a
 * side, and the two reading functions at the end filter by that answer. The choice rests on the
 * stem, the Split and the tuning flag alone, so separate runs with the same settings agree.
 */
#include "tools/cascades/training_split.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "tools/cascades/training_photos.h"

namespace cascades {

namespace {

constexpr const char* kGridPrefix = "sk_lfw_subset_";

// The 32-bit FNV-1a hash, relying on unsigned wrap-around. Changing it would move photos between
// the sides.
uint32_t stemHash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

bool Split::heldFace(const std::string& stem) const {
  if (stem.rfind(kGridPrefix, 0) == 0) {
    // With gridOneIn = 5, number 10 is held out and 12 is not. Grid faces never consult
    // faceIdentities.
    const int n = std::atoi(stem.c_str() + std::string(kGridPrefix).size());
    return gridOneIn > 0 && n % gridOneIn == 0;
  }
  return isValidationIdentity(identityOf(stem), faceIdentities);
}

bool Split::isDrawing(const std::string& stem) const {
  return isValidationIdentity(identityOf(stem), drawings);
}

bool Split::heldNoFace(const std::string& stem) const {
  // The test for > 0 also guards the modulo against a zero divisor; 0 holds nothing out.
  return noFaceOneIn > 0 && stemHash(stem) % uint32_t(noFaceOneIn) == 0;
}

namespace {

// The tuning part is picked by a hash of its own, so that it does not
// follow the held-out one.
bool tuned(const Split& split, const std::string& name) {
  // Without the prefix, equal divisors would pick just the face-free photos already held out,
  // leaving none for tuning.
  return split.tuneOneIn > 0 && stemHash("tune " + name) % uint32_t(split.tuneOneIn) == 0;
}

}  // namespace

// The order matters: a drawing is dropped even if its identity is also held out, and held-out
// photos never reach the tuning test. Hashing the identity keeps one person's frames together.
Side Split::faceSide(const std::string& stem, bool tuning) const {
  if (isDrawing(stem)) return Side::kNone;
  if (heldFace(stem)) return Side::kHeldOut;
  return tuning && tuned(*this, identityOf(stem)) ? Side::kTuning : Side::kTraining;
}

Side Split::noFaceSide(const std::string& stem, bool tuning) const {
  if (heldNoFace(stem)) return Side::kHeldOut;
  return tuning && tuned(*this, stem) ? Side::kTuning : Side::kTraining;
}

Split readSplit(const std::string& path) {
  Split split;
  for (const std::string& line : readLines(path)) {
    std::istringstream in(line);
    std::string key;
    std::string value;
    in >> key >> value;
    // Lists grow with each line, while a repeated number replaces the earlier one. Unknown keys
    // are ignored.
    if (key == "face") split.faceIdentities.push_back(value);
    if (key == "drawing") split.drawings.push_back(value);
    if (key == "lfw-one-in") split.gridOneIn = std::atoi(value.c_str());
    if (key == "nofaces-one-in") split.noFaceOneIn = std::atoi(value.c_str());
    if (key == "tune-one-in") split.tuneOneIn = std::atoi(value.c_str());
  }
  return split;
}

std::vector<LabelledPhoto> readFacePhotos(const std::string& work, const Split& split, Side side, bool tuning) {
  std::vector<LabelledPhoto> out;
  for (LabelledPhoto& p : readLabelledPhotos(work + "/faces.tsv", work + "/ppm")) {
    if (split.faceSide(p.photo.stem, tuning) == side) out.push_back(std::move(p));
  }
  return out;
}

void forEachNoFacePhoto(const std::string& work, const Split& split, Side side, bool tuning,
                        const std::function<void(const std::string& stem, Photo& photo)>& visit) {
  for (const std::string& stem : listPpmStems(work + "/ppm-nofaces")) {
    if (split.noFaceSide(stem, tuning) != side) continue;
    // Loaded one at a time, so the reference given to visit is good only during that call.
    Photo photo;
    if (!readPpm(work + "/ppm-nofaces/" + stem + ".ppm", &photo)) continue;
    photo.stem = stem;
    visit(stem, photo);
  }
}

}  // namespace cascades
