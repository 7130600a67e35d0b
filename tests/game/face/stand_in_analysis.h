// The kit's analysis replaced by the templates' drawn stand-in face: every
// analysis returns the record that describes that face, so synthesis and
// rendering run for real while the trained analysis is not involved.
#pragma once

#include <vector>

#include "facekit/synth/analysis_seam.h"
#include "tools/templates/synthetic_face.h"

namespace face_test {

struct StandInAnalysis {
  static int init(const char*) { return 0; }
  static void release() {}
  static int setDirection(int) { return 0; }
  static int main(int, int, const unsigned char*, const unsigned char*, velmora::synthParam** out) {
    velmora::synthParam* record = velmora::templates::syntheticFaceRecord();
    if (!record) return -5;
    *out = record;
    return 0;
  }
  static void install() {
    static const velmora::AnalysisEntry entry{init, release, setDirection, main};
    velmora::setAnalysisEntry(&entry);
  }
  static void remove() { velmora::setAnalysisEntry(nullptr); }
  // The photo the record describes, as the picture native hands it over.
  static std::vector<unsigned char> photo() { return velmora::templates::syntheticFacePhoto(); }
};

}  // namespace face_test
