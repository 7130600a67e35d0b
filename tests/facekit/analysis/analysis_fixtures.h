// Shared fixtures of the analysis tests and benchmarks: a resource
// directory of hand-made resources (networks whose weights the caller may
// set, the head template, the jaw map, the mean contour), a synthetic face
// photo with its eye positions, and a stub finder.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/head_resources.h"
#include "facekit/analysis/mean_contour_file.h"
#include "facekit/analysis/network_grids.h"
#include "facekit/analysis/network_weights.h"
#include "facekit/analysis/neural_network3.h"
#include "facekit/finder/st_image.h"

namespace analysis_fixtures {

// A lower-face outline in gauge units (the head model's own test template).
inline const float kTemplate[24] = {-0.9f, 1.0f,  0.9f,  1.0f,  0.95f, 0.7f,   0.9f,  0.3f,
                                    0.7f,  -0.1f, 0.4f,  -0.4f, 0.15f, -0.55f, -0.15f, -0.55f,
                                    -0.4f, -0.4f, -0.7f, -0.1f, -0.9f, 0.3f,   -0.95f, 0.7f};

// A network of the given inputs with every weight zero (a constant output).
inline void zeroNetwork(velmora::NeuralNetwork3* net, int inputs) {
  net->Initialize(inputs, 4, 1);
  for (velmora::NeuralNetworkLayer3* l : {&net->inputLayer, &net->hiddenLayer})
    for (int j = 0; j < l->childCount; ++j) l->biasWeights[j] = 0;
  net->weightsReady = true;
}

inline bool writeZeroNetwork(const std::string& path, int inputs) {
  velmora::NeuralNetwork3 net;
  zeroNetwork(&net, inputs);
  const int r = velmora::writeNetworkWeights(&net, path.c_str());
  net.CleanUp();
  return r == velmora::kWeightsLoaded;
}

// The input count of every network file of the analysis.
inline std::vector<std::pair<std::string, int>> networkFiles() {
  using namespace velmora;
  std::vector<std::pair<std::string, int>> files = {{"mmode32_bin", kMouthGridInputs},
                                                    {"mmode33_bin", kMouthGridInputs},
                                                    {"bmode20_bin", kBrowSelectorInputs},
                                                    {"bmode23_bin", kBrowPatchInputs},
                                                    {"bmode24_bin", kBrowPatchInputs}};
  for (int mode : kPartModes) {
    const int inputs = mode == 0 ? kShapeRingInputs
                       : (mode == 51 || mode == 52) ? kFanInputs
                       : mode == 54                 ? kArcInputs
                                                    : kCircleRingInputs;
    files.push_back({"mode" + std::to_string(mode) + "_bin", inputs});
  }
  const int headInputs[7] = {1152, 1152, 1152, 1920, 1536, 1536, 1024};
  for (int i = 0; i < kHeadModeCount; ++i) files.push_back({"hmode" + std::to_string(kHeadModes[i]) + "_bin", headInputs[i]});
  return files;
}

// A head-shaped mean contour in the eye-mouth frame: up the left side, over
// the top, down the right side.
inline std::vector<float> meanContourPoints(int n = 60) {
  std::vector<float> pts;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    float x, y;
    if (t < 0.25f) {
      x = -3.2f;
      y = 5.0f - 20.0f * t;
    } else if (t > 0.75f) {
      x = 3.2f;
      y = (t - 0.75f) * 20.0f;
    } else {
      const float a = 3.1415927f * (t - 0.25f) / 0.5f;
      x = -3.2f * std::cos(a);
      y = -3.6f * std::sin(a);
    }
    pts.push_back(x);
    pts.push_back(y);
  }
  return pts;
}

// Writes every resource of the analysis (zero-weight networks) into dir.
inline bool writeAnalysisResources(const std::string& dir) {
  for (const auto& [name, inputs] : networkFiles())
    if (!writeZeroNetwork(dir + "/" + name, inputs)) return false;
  float gauge[24];
  std::memcpy(gauge, kTemplate, sizeof gauge);
  if (velmora::writeHeadTemplateFile((dir + "/" + velmora::kHeadTemplateName).c_str(), gauge) != 0) return false;
  std::vector<unsigned char> map(32 * 32, 255);
  if (velmora::writeJawMap((dir + "/" + velmora::kJawMapName).c_str(), map.data()) != 0) return false;
  const std::vector<float> mean = meanContourPoints();
  return velmora::writeMeanContour((dir + "/" + velmora::kMeanContourName).c_str(), static_cast<int>(mean.size() / 2),
                                   mean.data()) == velmora::kMeanContourOk;
}

// A synthetic face photo (RGB24, rows from the top): dark background, hair,
// a skin ellipse, two dark eyes with white around them, brows and a dark
// lip line. eyes[] receives the first (right) and second eye in photo
// pixels.
struct FacePhoto {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  float eyes[4] = {};
};

inline FacePhoto syntheticFace(int width = 640, int height = 480) {
  FacePhoto p;
  p.width = width;
  p.height = height;
  p.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  const float cx = width / 2.0f, cy = height * 0.52f, s = height / 480.0f;
  auto paint = [&](int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* q = &p.rgb[3 * (static_cast<size_t>(y) * width + x)];
    q[0] = static_cast<unsigned char>(r);
    q[1] = static_cast<unsigned char>(g);
    q[2] = static_cast<unsigned char>(b);
  };
  auto ellipse = [&](float ex, float ey, float rx, float ry, int r, int g, int b) {
    for (int y = static_cast<int>(ey - ry) - 1; y <= static_cast<int>(ey + ry) + 1; ++y)
      for (int x = static_cast<int>(ex - rx) - 1; x <= static_cast<int>(ex + rx) + 1; ++x) {
        const float dx = (x - ex) / rx, dy = (y - ey) / ry;
        if (dx * dx + dy * dy <= 1) paint(x, y, r, g, b);
      }
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) paint(x, y, 40 + (x * 7 + y * 3) % 11, 60, 90);
  ellipse(cx, cy - 40 * s, 115 * s, 135 * s, 50, 35, 25);  // hair
  ellipse(cx, cy, 95 * s, 125 * s, 220, 175, 150);         // face
  for (int y = static_cast<int>(cy + 110 * s); y < height; ++y)
    for (int x = static_cast<int>(cx - 50 * s); x <= static_cast<int>(cx + 50 * s); ++x) paint(x, y, 205, 160, 135);
  const float ex = 38 * s, ey = cy - 25 * s;
  for (int k = 0; k < 2; ++k) {
    const float x = cx + (k == 0 ? ex : -ex);
    ellipse(x, ey, 16 * s, 7 * s, 245, 245, 240);
    ellipse(x, ey, 6 * s, 6 * s, 30, 20, 15);
    ellipse(x, ey - 20 * s, 20 * s, 4 * s, 70, 50, 35);
    p.eyes[2 * k] = x;
    p.eyes[2 * k + 1] = ey;
  }
  ellipse(cx, cy + 60 * s, 28 * s, 4 * s, 120, 40, 45);
  return p;
}

// Photo pixels to analysis-square pixels (the unturned try: the centred
// height x height square, stored bottom-up).
inline void photoToSquare(const FacePhoto& p, float x, float y, float* sx, float* sy) {
  const float f = 512.0f / static_cast<float>(p.height);
  *sx = (x - (p.width / 2.0f - p.height / 2.0f)) * f;
  *sy = 511 - y * f;
}

// A stub finder: answers the given eyes on the calls listed in faceOnCall
// (from 0), counts its calls and keeps a copy of every square it saw.
struct StubFinder {
  float eyes[4] = {};
  std::vector<int> faceOnCall;
  int calls = 0;
  std::vector<std::vector<int>> squares;

  static bool find(void* context, velmora::st_image* square, float out[4]) {
    auto* self = static_cast<StubFinder*>(context);
    self->squares.emplace_back(square->pixels, square->pixels + 512 * 512);
    const int call = self->calls++;
    for (int c : self->faceOnCall)
      if (c == call) {
        std::memcpy(out, self->eyes, sizeof self->eyes);
        return true;
      }
    return false;
  }
};

}  // namespace analysis_fixtures
