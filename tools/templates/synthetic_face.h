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

// ensures: a new record (malloc'd, contour included, as the analysis makes
//          it) with the face's six parts in analysis-square units (y up),
//          or null when memory is short.
synthParam* syntheticFaceRecord();

}  // namespace templates
}  // namespace velmora
