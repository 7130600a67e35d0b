// Every sampling grid that the analysis feeds to a network, and the sample
// readers over them. The network trainer (tools/) calls these same functions
// to make its training vectors, so that training and analysis sample
// identically: change a grid here and every network must be retrained.
//
// Coordinates: face-frame units (0..1 across the 512-pixel face frame, y up;
// images stored bottom-up, so row = y * side) for the mouth and brow grids;
// eye-patch units (0..1 across the 128-pixel eye patch, y up) for the part
// grids, whose positions are stored in patch pixels (units * 128).
//
// The head networks' grids are the head model's own members
// (head::makeCoordFromIndex0_ .. makeCoordFromIndex5, head_grids.cpp), fed
// by sampleOnGrid (head.h); the trainer calls those on a head.
#pragma once

#include <cstdint>

namespace velmora {

class NeuralNetwork3;

// ---- Eye-line frame of the mouth and brow searches -------------------------

// M the eye midpoint, L the eye distance, u the unit vector from the second
// eye to the first, n = (-u.y, u.x) (up the face when the first eye is on
// the right).
struct EyeLineFrame {
  float mx, my;
  float length;
  float ux, uy;
  float nx, ny;
};

// requires: eyes = first eye x, y, second eye x, y (face-frame units),
//           the two eyes distinct.
// ensures:  the frame of the two eyes.
EyeLineFrame makeEyeLineFrame(const float eyes[4]);

// ---- Mouth pair (4,096 inputs each, face grey 256) --------------------------

constexpr int kMouthGridSide = 64;
constexpr int kMouthGridInputs = kMouthGridSide * kMouthGridSide;

// requires: grid room for 4,096 (x, y) pairs; offset = (alpha along u,
//           beta along n) in eye distances.
// ensures:  grid[r * 64 + c] = M + L ((alpha - 0.75 + c 3/128) u +
//           (beta - 0.75 + r 3/128) n), face-frame units.
void makeNarrowSampleGrid(const EyeLineFrame& frame, const float offset[2], float* grid);
// As above with (alpha - 1 + c / 32, beta - 1 + r / 32).
void makeWideSampleGrid(const EyeLineFrame& frame, const float offset[2], float* grid);

// ---- Brow trio (selector 4,096 inputs, models 1,024; face grey 128) --------

constexpr int kBrowSelectorInputs = 64 * 64;
constexpr int kBrowPatchSide = 32;
constexpr int kBrowPatchInputs = kBrowPatchSide * kBrowPatchSide;

// requires: grid room for 4,096 pairs.
// ensures:  grid[r * 64 + c] = M + (L/32 c - L) u + (L/32 r - L) n: the
//           2L x 2L square centred on the eye midpoint.
void makeBrowSelectorGrid(const EyeLineFrame& frame, float* grid);

// requires: grid room for 1,024 pairs; eye 0 or 1; candidate in face-frame
//           units.
// ensures:  grid[j * 32 + m] = the patch point of row j (along n) and column
//           m (along u) of step L/32 around the candidate; the second eye's
//           columns run the other way, so both eyes show the same side.
void makeBrowPatchGrid(const EyeLineFrame& frame, int eye, const float candidate[2], float* grid);

// ---- Reading grey samples at face-frame grid points --------------------------

// requires: grey side * side bytes (bottom-up), side >= 1; grid count pairs
//           in face-frame units; out room for count floats.
// ensures:  out[i] = cal_interpo(grey, side * x_i, side * y_i) / 255 (points
//           off the image read its border).
void sampleGreyGrid(const unsigned char* grey, int side, const float* grid, int count, float* out);

// requires: cells from cal_bilinearCells of a side x side grey image; grid,
//           out as sampleGreyGrid.
// ensures:  out = sampleGreyGrid's samples of that image, bit for bit (one
//           read per sample where AVX2 runs).
void sampleGreyCells(const uint32_t* cells, int side, const float* grid, int count, float* out);

// requires: net initialised with at least count inputs.
// ensures:  inputs 0 .. count - 1 := samples; the forward pass run; returns
//           output 0.
float rateSamples(NeuralNetwork3* net, const float* samples, int count);

// ---- Eye patch and its working copy (part networks) -------------------------

constexpr int kEyePatchSide = 128;
constexpr int kEyePatchPixels = kEyePatchSide * kEyePatchSide;

// requires: grey512 512 x 512 bytes (face grey 512, bottom-up); eye the eye
//           point in face-frame units; (ux, uy) the unit vector from the
//           second eye to the first; which 0 (first eye) or 1; patch room
//           for 128 x 128 bytes.
// ensures:  patch (column c, row r) = grey512 at the truncated position
//           512 E + (ux, uy) (64 - c) + (-uy, ux) (r - 64) for the first eye
//           and 512 E + (ux, uy) (c - 64) + (-uy, ux) (r - 64) for the second,
//           clamped to the image: rows run up the face, columns toward the
//           other eye in both patches.
void cutEyePatch(const unsigned char* grey512, const float eye[2], float ux, float uy, int which,
                 unsigned char* patch);

// requires: patch and work 128 x 128 bytes, not overlapping.
// ensures:  work = the patch smoothed with cal_lpf radius 1, then stretched
//           to 0..255 (NrmImg8). The part networks read this filtered image,
//           never the unfiltered patch.
void prepareEyeWorkImage(const unsigned char* patch, unsigned char* work);

// requires: work 128 x 128 bytes; positions count pairs in patch pixels.
// ensures:  out[i] = ccal_interpo4(work, 16 (x_i + dx), 16 (y_i + dy)) / 255,
//           a negative sixteenth position read as 0.
void sampleEyeWork(const unsigned char* work, const float* positions, int count, float dx, float dy,
                   float* out);

// requires: cells from cal_bilinearCells of a work image (128 x 128);
//           positions count
//           pairs in patch pixels; out room for count floats.
// ensures:  out[i] = sampleEyeWork's sample i on that work image, bit for
//           bit (one read per sample instead of two).
void sampleEyeCells(const uint32_t* cells, const float* positions, int count, float dx, float dy, float* out);

// requires: work 128 x 128 bytes; positions count pairs in patch pixels;
//           reach >= 0; out room for (2 reach + 1)^2 count floats.
// ensures:  the samples of every whole-pixel offset (dx, dy), dy from
//           -reach to reach (outer) and dx likewise (inner): candidate c's
//           sample i at out[c * count + i] is sampleEyeWork's at (dx, dy).
void sampleEyeWorkShifts(const unsigned char* work, const float* positions, int count, int reach, float* out);

// ---- Ring patterns of the part networks --------------------------------------

constexpr int kShapeRings = 20;
constexpr int kShapeRingInputs = 1680;   // rings of 8 (i + 1) points
constexpr int kCircleRings = 20;
constexpr int kCircleRingInputs = 660;   // rings of (int)((i + 1) pi + 0.5) points
constexpr int kFanRings = 24;
constexpr int kFanInputs = 960;          // rings of 16 + (int)(i 48/23 + 0.5) points
constexpr int kArcRings = 32;
constexpr int kArcInputs = 1408;         // rings of 24 + (int)(i 40/31 + 0.5) points

// ensures: the point count of ring i (from 0) of each pattern.
int shapeRingPoints(int ring);
int circleRingPoints(int ring);
int fanRingPoints(int ring);
int arcRingPoints(int ring);

// requires: shape six (x, y) eye-outline points in patch units (P0 inner
//           corner .. P5 lower inner, corners distinct); rel room for 1,680
//           pairs.
// ensures:  rel = the shape-ring samples relative to the shape's centre C
//           (mean of P1, P2, P4, P5) in its own frame (a = unit(P0 - P3),
//           b = (-a.y, a.x)), in patch pixels; ring i scales the shape about
//           C by 0.05 + (i - 1) 1.95 / 19 and samples its closed
//           Catmull-Rom curve in six runs.
void buildEyeShapeRings(const float shape[12], float* rel);

// requires: rel from buildEyeShapeRings of shape; out room for 1,680 pairs.
// ensures:  out_i = Z + sx x'_i a + sy y'_i b in patch pixels, with Z the
//           centre in patch pixels and a, b the shape's axes.
void placeEyeShapeRings(const float shape[12], const float* rel, const float centre[2], float sx, float sy,
                        float* out);

// requires: axis a unit vector; out room for 660 pairs.
// ensures:  out = the circle-ring offsets (patch pixels) around a point:
//           ring i radius (i + 1) / 512 patch units, sample j at
//           theta = 2 pi j / n_i, kA A a + kB B b with
//           A = r (cos theta a.x + sin theta a.y),
//           B = r (sin theta a.x - cos theta a.y), b = (-a.y, a.x).
void buildCircleRings(const float axis[2], float kA, float kB, float* out);

// requires: centre C, pair midpoint G distinct (patch units); out room for
//           960 pairs.
// ensures:  out = the fan of rings i = 1..24 about C toward G in patch
//           pixels: radius |G - C| (0.25 + (i - 1) 1.25 / 23), angles
//           -pi/5 .. +pi/5 about the direction unit(G - C).
void buildFanRings(const float centre[2], const float pairMid[2], float* out);

// requires: arc = R_0..R_5 (12 floats), before = Q11, after = Q6, centre C
//           (patch units); out room for 1,408 pairs.
// ensures:  out = the arc rings i = 0..31 in patch pixels: R scaled about C
//           by 0.25 + i 1.5 / 31 (the two end neighbours unscaled), five
//           Catmull-Rom runs from R_0 to R_5.
void buildArcRings(const float arc[12], const float before[2], const float after[2], const float centre[2],
                   float* out);

}  // namespace velmora
