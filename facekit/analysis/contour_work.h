// The work images of one contour estimation, shared by its two phases:
// 64 x 64 bytes (row = y * 64, bottom-up) unless stated.
#pragma once

#include <vector>

#include "facekit/analysis/graph.h"

namespace velmora {

struct AnalysisState;

constexpr int kW = 64;
constexpr int kWW = kW * kW;
constexpr int kMinContourPoints = 50;

struct ContourWork {
  ContourWork() = default;
  ContourWork(const ContourWork&) = delete;
  ContourWork& operator=(const ContourWork&) = delete;
  ~ContourWork();

  std::vector<unsigned char> F = std::vector<unsigned char>(kWW);     // 0 inside the head outline
  std::vector<unsigned char> band = std::vector<unsigned char>(kWW);  // 128 band, 255 below it
  std::vector<unsigned char> K = std::vector<unsigned char>(kWW);     // band pixels outside the head
  std::vector<unsigned char> M2 = std::vector<unsigned char>(kWW);    // class image
  std::vector<unsigned char> D = std::vector<unsigned char>(kWW);
  std::vector<unsigned char> S = std::vector<unsigned char>(kWW);     // side mask
  std::vector<unsigned char> R = std::vector<unsigned char>(kWW);     // neck mask
  std::vector<int> labels = std::vector<int>(kWW, -1);
  segment** segments = nullptr;
  int segmentCount = 0;
  int chinRow = 0, mouthRow = 0, eyeRow = 0, rowStart = 0;

  // The character of pixel i's segment (0 for a pixel without one).
  int characterAt(int i) const;
};

// Phase 1 steps 7-8: the side evidence rows and the side and neck masks.
void computeSideEvidence(const AnalysisState& s, ContourWork& w);

// Phase 2: the contour refined on colour classes (pts in and out).
void refineOnColour(const AnalysisState& s, ContourWork& w, std::vector<float>* pts);

}  // namespace velmora
