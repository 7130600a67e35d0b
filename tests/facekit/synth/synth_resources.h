// Fixtures of the facade and model building tests: a resource directory
// with the depth resources and an expression text, a small template, a
// synthetic photo and an injected analysis whose record is a face in the
// middle of the photo.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "facekit/analysis/synth_param.h"
#include "facekit/synth/analysis_seam.h"
#include "facekit/synth/depth_resources.h"
#include "facekit/synth/expr_text.h"
#include "tests/facekit/synth/template_fixtures.h"
#include "tests/support/temp_dir.h"

namespace synth_test {

// A ring of count points about (cx, cy) with radius r.
inline void ring(velmora::synthParamPart* part, int count, float cx, float cy, float r) {
  part->count = count;
  for (int k = 0; k < count; ++k) {
    const float a = 2.0f * 3.14159265f * float(k) / float(count);
    part->points[k][0] = cx + r * std::cos(a);
    part->points[k][1] = cy + r * std::sin(a);
  }
}

// The analysis record of a face in the middle of the photo (analysis
// square units, y up): outline ring of radius 0.25, eyes at x 0.6 (first,
// the image's right) and 0.4, mouth line at y 0.35, a 10-point contour.
inline velmora::synthParam faceRecord(int direction = 0) {
  velmora::synthParam r;
  std::memset(&r, 0, sizeof r);
  r.windowCenterX = 256;
  r.window1Upper = r.window2Upper = 1.0f;
  ring(&r.parts[0], 12, 0.5f, 0.5f, 0.25f);
  ring(&r.parts[1], 6, 0.6f, 0.55f, 0.04f);
  ring(&r.parts[2], 6, 0.4f, 0.55f, 0.04f);
  r.parts[3].count = 5;
  for (int k = 0; k < 5; ++k) r.parts[3].points[k][0] = 0.42f + 0.04f * k, r.parts[3].points[k][1] = 0.35f;
  r.parts[3].points[2][1] = 0.34f;
  ring(&r.parts[4], 12, 0.6f, 0.55f, 0.07f);
  ring(&r.parts[5], 12, 0.4f, 0.55f, 0.07f);
  r.imageDirection = direction;
  return r;
}

// The injected analysis: hands out copies of one record and counts calls.
struct FakeAnalysis {
  static velmora::synthParam record;
  static int result;
  static int lastDirection;
  static bool sawMask;
  static int calls;

  static int init(const char*) { return 0; }
  static void release() {}
  static int setDirection(int d) { return lastDirection = d; }
  static int main(int, int, const unsigned char*, const unsigned char* mask,
                  velmora::synthParam** out) {
    ++calls;
    sawMask = mask != nullptr;
    if (result != 0) return result;
    auto* r = static_cast<velmora::synthParam*>(std::malloc(sizeof(velmora::synthParam)));
    *r = record;
    // What the analysis leaves undefined differs from call to call: the
    // slots past each part's count and parts 6 and 7.
    for (int p = 0; p < velmora::kSlotCount; ++p) {
      if (p >= 6) r->parts[p].count = calls;
      for (int k = p < 6 ? r->parts[p].count : 0; k < velmora::synthParamPart::kMaxPoints; ++k)
        r->parts[p].points[k][0] = r->parts[p].points[k][1] = float(calls);
    }
    r->contourCount = 10;
    r->contour = static_cast<float*>(std::malloc(sizeof(float) * 20));
    for (int k = 0; k < 10; ++k) r->contour[2 * k] = 0.3f + 0.04f * k, r->contour[2 * k + 1] = 0.3f;
    *out = r;
    return 0;
  }
  static void install(const velmora::synthParam& face = faceRecord()) {
    record = face;
    result = 0;
    lastDirection = -1;
    sawMask = false;
    calls = 0;
    static const velmora::AnalysisEntry entry{init, release, setDirection, main};
    velmora::setAnalysisEntry(&entry);
  }
};
inline velmora::synthParam FakeAnalysis::record;
inline int FakeAnalysis::result = 0;
inline int FakeAnalysis::lastDirection = -1;
inline bool FakeAnalysis::sawMask = false;
inline int FakeAnalysis::calls = 0;

// A photo of side x side: warm skin in the face disc, a cooler background,
// darker eyes and mouth, so colour statistics have a spread.
inline std::vector<unsigned char> facePhoto(int side = 200) {
  std::vector<unsigned char> rgb(size_t(side) * side * 3);
  for (int row = 0; row < side; ++row)
    for (int x = 0; x < side; ++x) {
      const float u = (x + 0.5f) / side, v = 1.0f - (row + 0.5f) / side;  // y up
      const float d = std::hypot(u - 0.5f, v - 0.5f);
      unsigned char* p = &rgb[(size_t(row) * side + x) * 3];
      const int n = (x * 7 + row * 13) % 23;
      if (d < 0.27f) p[0] = 200 + n, p[1] = 150 + n / 2, p[2] = 120 + n / 3;
      else p[0] = 60 + n, p[1] = 90 + n, p[2] = 140 + n;
      const bool eye = std::hypot(u - 0.6f, v - 0.55f) < 0.03f || std::hypot(u - 0.4f, v - 0.55f) < 0.03f;
      if (eye || (std::fabs(v - 0.35f) < 0.015f && std::fabs(u - 0.5f) < 0.08f))
        p[0] = 70, p[1] = 40, p[2] = 40;
    }
  return rgb;
}

// A resource directory (depth resources, "faceanim") and a template.
struct SynthResources {
  testing_support::TempDir dir;
  std::string resources, templatePath;

  explicit SynthResources(int templateSide = 64)
      : resources(dir.path() + "kit"), templatePath(dir.path() + "face.mko") {
    std::system(("mkdir -p '" + resources + "'").c_str());
    std::vector<unsigned char> grey(16 * 16, 7);
    velmora::writeDepthImage((resources + "/zm_data").c_str(), grey.data(), 16, 16);
    velmora::writeDepthImage((resources + "/zm2_data").c_str(), grey.data(), 16, 16);
    std::vector<int16_t> values(velmora::kZmapValues, 0);
    values[0] = -3;
    values[4095] = 1234;
    velmora::writeZmapData((resources + "/zmap_data").c_str(), values.data());
    std::vector<velmora::ExprData> expr(16);
    std::memset(expr.data(), 0, sizeof(velmora::ExprData) * expr.size());
    velmora::CharaRect rect{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}};
    velmora::writeExprText((resources + "/faceanim").c_str(), 4, expr.data(), 16, &rect);
    writeTemplate(templatePath, velmora::formatMFT(faceLikeMft(templateSide)),
                  TemplateImages(unsigned(templateSide)));
  }
};

}  // namespace synth_test
