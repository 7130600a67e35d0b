// The whole analysis measured against labels: the driver (synthParamMain)
// on a photo, its record's points compared with the face's landmarks in
// percent of the labelled eye distance.
#pragma once

#include <vector>

#include "tools/networks/face_samples.h"

namespace networks {

// Median, 90th percentile and peak of the values >= 0 (a negative value
// marks a case not measured).
struct Percentiles {
  float median = 0, p90 = 0, peak = 0;
  size_t count = 0;
};
Percentiles percentiles(std::vector<float> values);

// Errors of one analysed face; found false when the analysis gave no record.
struct AnalysisErrors {
  bool found = false;
  float eyeCentre[2] = {0, 0};   // first, second eye: mean of outline points 1, 2, 4, 5
  float eyeCorner[4] = {0, 0, 0, 0};  // inner, outer of the first eye, then of the second
  // The record's mouth point is the middle of the mouth line between its
  // ends at the line's height: mouth measures it against the same point of
  // the labelled inner-lip line (innerLipMiddle), mouthLipMean against the
  // mean of the inner-lip points, the point the mouth pair learns.
  float mouth = 0, mouthLipMean = 0;
  float chin = 0;                // midpoint of head outline points 6, 7 against point 8
  // Signed errors in the labelled eye-mouth frame, same units: along the
  // eye line (toward the first eye) and along the axis from the mouth
  // centre to the eye midpoint (positive: toward the eyes).
  float mouthAcross = 0, mouthUp = 0, chinUp = 0;
  // The labelled mouth corners' midpoint (48, 54) from the lip centre, the
  // same way: where the mouth line's middle point would lie on exact ends.
  float cornersAcross = 0, cornersUp = 0;
  // The record's eye midpoint (square units) and whether it lies on another
  // place than the face measured (see foundElsewhere); such a record is not
  // counted in the error figures.
  Point eyeMidpoint{0, 0};
  bool elsewhere = false;
};

// The middle of the labelled inner-lip line between its ends (the inner
// lip corners 60 and 64) at the line's height there: halfway between the
// upper (60-64) and the lower (64-67, 60) inner lip at the corners' midpoint
// along the corners' axis.
Point innerLipMiddle(const Landmarks& l);

// A record found on another place than the labelled face: its eye midpoint
// nearer another labelled face's eye midpoint than this face's, or more
// than this face's eye distance from it.
bool foundElsewhere(Point recordEyes, const Landmarks& face, const std::vector<Landmarks>& others);

// The square as a 512 x 512 RGB24 photo, rows from the top (the photo the
// driver turns back into this square).
std::vector<unsigned char> squareAsPhoto(const Square& square);

// requires: synthParamInit done; square a 512 x 512 analysis square (bottom
//           up) with its landmarks in square units.
// ensures:  the analysis of the square given as a 512 x 512 photo.
//           others: the other labelled faces of the photo, same units.
AnalysisErrors analyseSquare(const Square& square, const std::vector<Landmarks>& others = {});

// requires: rgb width x height RGB24, rows from the top; landmarks in
//           normalised units of the analysis square the driver makes of it
//           (x right, y up).
AnalysisErrors analysePhoto(int width, int height, const unsigned char* rgb, const Landmarks& squarePoints,
                            const std::vector<Landmarks>& others = {});

// The landmarks of a photo (pixels, rows from the top) in the units of the
// driver's analysis square: the centred square of side = height.
Landmarks photoToSquare(const Landmarks& topDownPixels, int width, int height);

}  // namespace networks
