// The analysis record: what the face analysis hands to model building. Six
// feature parts as point lists, the face contour and the image direction in
// which the face was found.
//
// Coordinates: normalised to the analysis square (0..1, y up). The window
// words say which region of the square the points are relative to; the
// analysis always uses the whole square (centre 256/512, bounds 0..1).
#pragma once

namespace velmora {

// Direction in which the analysis may look for the face: -1 every
// direction; 0 unturned; 1 the photo turned a quarter counter-clockwise; 2 a
// half turn; 3 a quarter clockwise.
using vlSynthImageDirection = int;

struct synthParamPart {
  static constexpr int kMaxPoints = 32;
  int count;
  float points[kMaxPoints][2];  // (x, y) pairs
};

// Part slots of the record.
enum synthParamSlot {
  kSlotHeadOutline = 0,     // 12 points
  kSlotFirstEye = 1,        // 6 points
  kSlotSecondEye = 2,       // 6 points
  kSlotMouthLine = 3,       // 5 points
  kSlotFirstEyeRegion = 4,  // 12 points
  kSlotSecondEyeRegion = 5, // 12 points
  kSlotCount = 8            // slots 6 and 7 are never written
};

// Allocated with malloc by the analysis; the caller frees `contour`, then the
// record (releaseSynthParamRecord does both).
struct synthParam {
  int windowCenterX;       // in 1/512 units of the analysis square: 256
  float window1Lower;      // 0.0
  float window1Upper;      // 1.0
  float window2Lower;      // 0.0
  float window2Upper;      // 1.0
  synthParamPart parts[kSlotCount];
  int contourCount;
  float* contour;          // contourCount (x, y) pairs, malloc'd
  int imageDirection;      // the value of sp_imagedir for this analysis
};

}  // namespace velmora
