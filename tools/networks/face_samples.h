// Training faces for the analysis networks: the labeller's 68 landmarks of
// each face, the analysis square made around a face with the augmentations
// of training (roll, scale, shift, mirror, blur, noise, light), and the face
// frame that the analysis builds from two eye points.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/cascades/training_photos.h"
#include "tools/cascades/training_split.h"

namespace networks {

constexpr int kLandmarks = 68;
constexpr int kSquare = 512;

// 68 (x, y) points; in a photo: pixels, y up (memory rows bottom-up).
using Landmarks = std::array<float, 2 * kLandmarks>;

struct Point {
  float x, y;
};

struct LandmarkPhoto {
  cascades::Photo photo;
  std::vector<Landmarks> faces;
};

// Reads the labeller's points table ("stem<TAB>x0 y0 ... x67 y67", rows from
// the top) and the PPM copies in dir; rows are turned to memory rows.
std::vector<LandmarkPhoto> readLandmarkPhotos(const std::string& points, const std::string& dir);

Point landmark(const Landmarks& l, int k);
Point meanOf(const Landmarks& l, int first, int last);
// The eye centres: "first" is the eye at the larger x of the picture
// (points 42-47), "second" the other (36-41); the mouth centre (60-67).
Point firstEye(const Landmarks& l);
Point secondEye(const Landmarks& l);
Point mouthCentre(const Landmarks& l);

// Landmarks of the mirrored face: x negated about 0 and points renumbered
// so that every index keeps its role.
Landmarks mirrored(const Landmarks& l);

struct Augment {
  float roll = 0;          // radians, counter-clockwise in the picture
  float scale = 1;         // eye distance multiplier
  float shiftX = 0, shiftY = 0;  // in eye distances
  bool mirror = false;
  float blur = 0;          // box blur radius in square pixels (0: none)
  float noise = 0;         // grey noise standard deviation
  float gain = 1, bias = 0;  // light: v' = gain * v + bias
};

// A random augmentation within the ranges of training.
Augment randomAugment(std::mt19937& rng, bool strong);

// The held-out copies of the validation: "plain", "roll" (-15..15 degrees),
// "scale" (0.7..1.3), "blur" (box radius 2), "noise" (grey, deviation 8).
Augment validationAugment(const std::string& condition, std::mt19937& rng);
extern const char* const kValidationConditions[5];

// The faces the networks learn from and are measured on: every labelled
// face of a photo that is not a drawing, at least 12 pixels between the eyes.
struct TrainingFace {
  const LandmarkPhoto* photo;
  const Landmarks* face;
  bool held;  // measured on, never trained on
};
// Which faces are measured on: the held-out identities of the split, or,
// for tuning, a fifth of the training identities (by a hash of the
// identity) with the held-out identities left out altogether, so settings
// are chosen without looking at the held-out faces.
enum class Measure { heldOut, tuning };
std::vector<TrainingFace> selectFaces(const std::vector<LandmarkPhoto>& photos, const cascades::Split& split,
                                      Measure measure);

// The analysis square around one face: 512 x 512 packed words, bottom-up,
// and the face's landmarks in square units (0..1, y up).
struct Square {
  std::vector<uint32_t> pixels;
  Landmarks points;
};

// The face's eye distance spans about a sixth of the square, as in a
// selfie, times the augmentation's scale.
void makeSquare(const LandmarkPhoto& photo, const Landmarks& face, const Augment& a, std::mt19937& rng,
                Square* out);
// Any landmarks of the same photo (another face of a group photo) in the
// units of the square that makeSquare makes around face with a.
Landmarks toSquareUnits(const Landmarks& face, const Augment& a, const Landmarks& points);

// The face frame of two eye points given in square units, made by the
// analysis's own functions: side (x1 - x2) / 0.18, colour 512 sampled from
// the square, grey 512, 256 and 128.
struct Frame {
  float left = 0, bottom = 0, side = 0;
  Point eye1{}, eye2{};  // frame units
  std::vector<uint32_t> colour512;
  std::vector<unsigned char> grey512, grey256, grey128;
  Point toFrame(Point square) const { return {(square.x - left) / side, (square.y - bottom) / side}; }
};

// false when the analysis would make no frame of these eyes (an eye outside
// the open square, or the first eye not at the larger x).
bool makeFrame(const Square& square, Point eye1, Point eye2, Frame* out);

}  // namespace networks
