// The eye localisers: the six-point eye outline and the twelve-point
// eye-region outline of one eye, searched on the 128 x 128 eye patch
// (network_grids.h) with the part networks.
//
// Coordinates: patch units (0..1 across the patch, y up; (0.5, 0.5) the
// finder's eye point); sample positions in patch pixels (units * 128).
// Outline order: P0 inner corner, P1 upper inner, P2 upper outer, P3 outer
// corner, P4 lower outer, P5 lower inner. Region: Q0 inner corner, Q1..Q4
// upper arc inner to outer, Q5 outer corner, Q6 below it, Q7..Q10 lower arc
// outer to inner, Q11 below the inner corner.
#pragma once

#include "facekit/analysis/network_grids.h"

namespace velmora {

struct AnalysisNetworks;

struct EyeSearch {
  AnalysisNetworks* nets = nullptr;
  unsigned char patch[kEyePatchPixels] = {};
  unsigned char work[kEyePatchPixels] = {};  // the filtered, stretched patch
  uint32_t cells[kEyePatchPixels] = {};      // work's cells (cal_bilinearCells), renewed with work
  float axisC = 0, axisS = 1;                // search axis (c, s)
  float browOffset[2] = {};                  // patch units relative to the centre
  float ux = 1, uy = 0;                      // eye line of the face frame
  int eye = 0;
  float P[12] = {};   // eye outline
  float Q[24] = {};   // region outline
};

// The mean eye shape every search starts from.
extern const float kMeanEyeShape[12];

// requires: search.patch cut, its axes, brow offset, eye and networks set.
// ensures:  P and Q found and turned back to the face frame's orientation.
void locateFaceParts(EyeSearch& search);

void fitEyeShapeHeight(EyeSearch& search);
void fitEyeShapeWidth(EyeSearch& search);
void refineInnerCorner(EyeSearch& search);
void refineOuterCorner(EyeSearch& search);
void refineLidPoints(EyeSearch& search);

// The eye-region outline (in the order locateFaceParts runs them).
void scaleEyeShape(const float in[12], float out[12], float f);
// requires: P an eye outline in patch units (1/128 a pixel); Q 24 floats.
// ensures:  P's corners and lids kept apart by at least a pixel (in place);
//           Q the 12-point region outline around it. The network trainer
//           builds its region targets and frames with this same function.
void eyeRegionOutline(float P[12], float Q[24]);
void buildEyeRegionOutline(EyeSearch& search);
void refineRegionInnerPair(EyeSearch& search);
void refineRegionOuterPair(EyeSearch& search);
void fitRegionUpperArc(EyeSearch& search);
// After the turn back; bounded inward walks.
void finishEyeOutlines(EyeSearch& search);

// The lid centre C (mean of P1, P2, P4, P5).
void eyeCentre(const float P[12], float C[2]);

}  // namespace velmora
