// The finder run over held-out material as the product runs it: the
// analysis's own turns and square for whole photos, and a square cut about
// one labelled face for the per-face figures.
#pragma once

#include <string>
#include <vector>

#include "facekit/finder/test_recognition.h"
#include "tools/cascades/cascade_cost.h"
#include "tools/cascades/face_square.h"
#include "tools/cascades/training_photos.h"

namespace cascades {

struct Timing {
  double total = 0.0;
  double worst = 0.0;
  int runs = 0;
  void add(double ms);
};

// Runs the finder on a 512 x 512 square; true with the first face's eyes.
bool findEyes(velmora::testRecognition* finder, int* square, float* eyes, Timing* timing);

// The photo with every labelled face but the one given covered by a grey
// square of three eye distances about its eyes' midpoint.
Photo withOthersCovered(const LabelledPhoto& p, const FaceLabel* keep);

// The square about a labelled face: five face boxes wide (at most the
// photo's short side), centred a little below the eyes' midpoint, scaled
// by scale and rolled by roll degrees.
Cut faceCut(const Photo& photo, const FaceLabel& l, float scale, float roll);

// The larger of the two eye errors, in eye distances, of found eyes against
// labelled ones given in the same square's coordinates.
float eyeError(const float* eyes, float rx, float ry, float lx, float ly, float ed, float* e1, float* e2);

// The median of the figures (the mean of the middle two of an even count;
// 0 when there are none).
double median(std::vector<double> v);

// The errors of eyes found in a cut square against a label of the photo
// (the larger one returned), in eye distances.
float squareEyeErrors(const Cut& cut, const float* eyes, const FaceLabel& l, float* e1, float* e2);

// The search of a cut square (cutSquare of faceCut, variants applied):
// false when no face with both eyes; else true with the two eyes' errors
// against the label's eyes, in eye distances, and with found the eyes
// (square coordinates; four floats) when it is given.
bool searchFaceSquare(velmora::testRecognition* finder, int* square, const Cut& cut, const FaceLabel& l,
                      Timing* timing, float* e1, float* e2, float* found = nullptr);

// What the analysis does with a photo: the first turn whose square shows a
// face (-1 for none), with that face's eyes. With a tree, the upright
// square's search cost is added to cost, and the windows of the face's
// square that pass the tree are logged (child, margin over its last stage
// threshold, window). With a crop path, the face found
// is written there (the face box and half a box about it, PPM).
int productTurn(velmora::testRecognition* finder, const Photo& photo, float* eyes, Timing* timing,
                FaceTreeCost* tree = nullptr, SearchCost* cost = nullptr, const std::string& crop = "");

// Adds the face tree's cost on a 512 x 512 square as the finder searches it
// (the copy shrunk to the search's short side, its grey values) to cost, and
// with passes the windows that pass the tree.
void addSquareCost(FaceTreeCost* tree, const uint32_t* square, SearchCost* cost,
                   std::vector<TreePass>* passes = nullptr);

// A label's eyes in the upright analysis square (memory coordinates).
void toAnalysisSquare(const Photo& photo, const FaceLabel& l, float* out);

// True when the upright analysis square's face (its eyes) is on one of the
// photo's labelled faces (both eyes within a quarter eye distance).
bool onLabelledFace(const LabelledPhoto& p, const float* eyes);

}  // namespace cascades
