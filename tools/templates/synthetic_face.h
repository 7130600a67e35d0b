// A drawn stand-in for a photo: one frontal face on a plain ground, with the
// analysis record that describes it (the points a perfect analysis would
// find). The previews and the tests hand the record to model building
// through the analysis entry, so a template's make-over and rendering can be
// looked at and checked without the trained analysis.
#pragma once

#include <vector>

namespace velmora {

struct synthParam;

namespace templates {

constexpr int kSyntheticSide = 512;

// ensures: kSyntheticSide x kSyntheticSide RGB bytes, rows from the top.
std::vector<unsigned char> syntheticFacePhoto();

// Where a frontal face lies in a square photo (pixels, y down).
struct FaceLandmarks {
  float side;                     // the photo's side
  float rightEye[2], leftEye[2];  // eye centres; right = the larger x
  float eyeHalfWidth, eyeHalfHeight;
  float mouthLeft[2], mouthRight[2];
  float faceHalfWidth;            // at the eyes
  float chinY;
};

// ensures: a new record (malloc'd, contour included, as the analysis makes
//          it) with the six parts of the face at the landmarks, in
//          analysis-square units (y up), or null when memory is short.
synthParam* faceRecordAt(const FaceLandmarks& face);

// ensures: faceRecordAt of the stand-in face's landmarks.
synthParam* syntheticFaceRecord();

}  // namespace templates
}  // namespace velmora
