// The head outline model: 12 outline points of the lower face (cheeks and
// chin) fitted in a 128 x 128 grey patch of the face frame by moving a
// face-aligned gauge until networks rate the patch along the outline best.
//
// Coordinates: points are normalised to the patch (0..1, one unit = 128
// patch pixels), in the face frame's orientation. The gauge frame: M = the
// eye midpoint (P0 + P1) / 2, L = |M - P2|, T = (M - P2) / L, S = (T.y, -T.x);
// gauge (u, v) stands for the patch point P2 + L (v T + u S). Points 6 and 7
// are the chin, 2..5 the cheek of side 0, 8..11 the cheek of side 1.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

class NeuralNetwork3;

class head {
 public:
  static constexpr int kPoints = 12;
  static constexpr int kPatchSide = 128;
  static constexpr int kMode0Rows = 24, kMode0Columns = 48;
  static constexpr int kSideRows = 32, kSideSamples = 48;
  static constexpr int kMode5Rows = 48, kMode5Columns = 40;
  // Retries of the cheek fit with a wider shape tolerance before the fit
  // is refused; bound of the chin searches beyond their fixed range.
  static constexpr int kMaxToleranceRetries = 100;
  static constexpr int kMaxChinSteps = 2000;

  // Results of doEvalMode0_2nd beyond -1 / 0 / 1.
  static constexpr int kJawMapUnreadable = -2;

  head();
  ~head();
  head(const head&) = delete;
  head& operator=(const head&) = delete;

  // Allocates the patch and the sample tables and sets the counts; 1 when
  // an allocation fails (the model then stays unusable), else 0.
  int init();
  // True once init succeeded and a head template was read.
  bool ready() const { return patch != nullptr && templateLoaded; }

  // requires: image width * height bytes.
  // ensures:  every pixel := clamp(v - mean + level, 0, 255), mean over the
  //           square [cx - half, cx + half)^2 clipped to the image (no
  //           change when the square lies wholly outside).
  static void NrmImgBuf(unsigned char* image, int level, int unused, int cx, int cy, int half, int width,
                        int height);
  // requires: init() done, patch and P set.
  // ensures:  patch normalised about P2, its cells built (the modes sample
  //           the cells: a patch changed afterwards needs evalPrepare again)
  //           and the frame set.
  void evalPrepare();

  // Frame helpers. makeTNfrom2Points returns |b - a| and writes T = (b - a) /
  // length and N = (-T.y, T.x); a zero length leaves T = (0, 1).
  static float makeTNfrom2Points(const float* a, const float* b, float* tx, float* ty, float* nx, float* ny);
  static void makeTNLenFromParts(const float* P, float* T, float* S, float* L);
  void makeDataFromGauge(const float* P, const float* g, float* points);
  // With the stored frame and this model's P2.
  void makeDataFromGauge2(const float* g, float* points) const;
  static void makeGaugeFromData(const float* P, const float* points, float* g);
  static void XY2TN(int n, const float* points, float* out, const float* tAxis, const float* nAxis, float tLength,
                    float nLength, const float* origin);
  static float GetXNearY(int n, const float* points, float y);

  // Sample grids (patch pixels, (x, y) pairs).
  void makeCoordFromIndex0_(const float* g);
  void makeCoordFromIndex10_(const float* g);
  void makeCoordFromIndex11_(const float* g);
  void makeCoordFromIndex0(const float* g);
  void makeCoordFromIndex10(const float* g);
  void makeCoordFromIndex11(const float* g);
  void makeCoordFromIndex5(int side);
  void makeCoordFromIndex4(int side, float from, float to, const float* g, int width, int height);
  // The tables the calls above filled: the absolute chin grids A, B, C
  // (k = 0, 1, 2) and the side grid, read by the network trainer.
  const float* chinGrid(int k) const { return k == 0 ? absA : k == 1 ? absB : absC; }
  const float* sideSamples() const { return sideGrid; }

  // The evaluation modes, in the order the head fitting calls them.
  // requires: init() done and P set; evalPrepare() run.
  // ensures:  working gauge := template gauge; outline from it.
  void doEvalMode00();
  void doEvalMode0(NeuralNetwork3* n0, NeuralNetwork3* n10, NeuralNetwork3* n11, float eye1x, float eye1y,
                   float eye2x, float eye2y, float mouthx, float mouthy);
  void doEvalMode5(NeuralNetwork3* n5, float* blend);
  // requires: init() done; boundary 128 x 128 bytes (255 face, 0 outside);
  //           the side frame and tables set.
  // ensures:  0 with both cheeks fitted, or -1 when a side found no plausible
  //           shape within the retries: the working gauge is then restored
  //           to what it was before the call.
  int doEvalMode567_2(const unsigned char* boundary, NeuralNetwork3* n5, NeuralNetwork3* n6, NeuralNetwork3* n7);
  int doEvalMode567_LR2(const unsigned char* boundary, int side, float blend, NeuralNetwork3* first,
                        NeuralNetwork3* second, float tolerance);
  // 0 when the face-width ratio is plausible (nothing changes), else -1 or 1
  // after the re-check with the jaw map at mapPath; kJawMapUnreadable (after
  // "can't open <path>" on the error stream, nothing changed) when the map
  // cannot be read.
  int doEvalMode0_2nd(NeuralNetwork3* n0, NeuralNetwork3* n10, NeuralNetwork3* n11, float eye1x, float eye1y,
                      float eye2x, float eye2y, float mouthx, float mouthy, const char* mapPath, float u6, float u7);
  void doEvalMode8(const unsigned char* boundary, NeuralNetwork3* n8);

  // Set by the caller.
  float limits[4] = {0, 0, 0, 0};  // side 1 x, side 0 x, chin (<= 0: none), unused
  float P[6] = {0, 0, 0, 0, 0, 0}; // P0, P1 (the eyes), P2
  int sideTableSize = 0;
  const float* leftSideTable = nullptr;   // triples for side 1
  const float* rightSideTable = nullptr;  // triples for side 0
  const float* sideTAxis = nullptr;       // (x, y, length) of the side frame's t axis
  const float* sideNAxis = nullptr;       // (x, y, length) of its n axis
  const float* sideOrigin = nullptr;
  unsigned char* patch = nullptr;  // 128 x 128 grey, copied in by the caller
  uint32_t* patchCells = nullptr;  // the patch's bilinear cells (evalPrepare)

  // Set by init.
  int inputCounts[7] = {0, 0, 0, 0, 0, 0, 0};  // mode 0, three unused, side, mode 5, mode 8

  // The frame, the result and the gauges.
  float T[2] = {0, 1}, S[2] = {1, 0}, L = 0;
  float outline[2 * kPoints] = {};
  float templateGauge[2 * kPoints] = {};
  float gauge[2 * kPoints] = {};
  float candidateGauge[2 * kPoints] = {};
  unsigned char edgePassed = 0, edgeRequired = 0;
  bool templateLoaded = false;

 private:
  struct CheekSearch;
  struct CheekCache;

  void makeRelativeMode0(float a, float b, const float* g, float* table);
  void makeAbsoluteMode0(const float* relative, const float* g, float* table);
  float chinMeanY(const float* g, int t) const;
  bool isLow(const float* g, int t) const;
  int firstLow(const float* g, int from, int to) const;
  // The chin scores of candidate gauges (2 kPoints floats each, in order),
  // the three networks' outputs combined as one candidate at a time would;
  // the chin grids are left as the last candidate made them.
  std::vector<float> scoreChins(const std::vector<float>& candidates, NeuralNetwork3* n0, NeuralNetwork3* n10,
                                NeuralNetwork3* n11);
  static void moveChin(float* g, float du, float dv);
  void cheekCandidate(int side, int R, int W, float* g) const;
  bool edgeTest(const unsigned char* boundary, int side, const float* points, float* edgeValue) const;
  float tableDistance(int side, const float* points) const;
  void cheekSearchPass(const unsigned char* boundary, int side, float blend, NeuralNetwork3* first,
                       NeuralNetwork3* second, float tolerance, bool coarse, CheekSearch* search);

  float* gridA = nullptr;  // mode 0 relative tables, then absolute ones
  float* gridB = nullptr;
  float* gridC = nullptr;
  float* absA = nullptr;
  float* absB = nullptr;
  float* absC = nullptr;
  float* sideGrid = nullptr;
  float* mode5Grid = nullptr;
  // While doEvalMode567_2 retries one side, what each (R, W) candidate
  // gave (its edge test, table distance and score do not depend on the
  // tolerance); null otherwise.
  CheekCache* cheekCache = nullptr;
};

// requires: patchCells the cal_bilinearCells of a 128 x 128 patch; table
//           count pairs; out room for count.
// ensures:  out[i] = the patch's bilinear sample (cal_interpo) at table
//           point i / 255, the inputs the head networks read.
void sampleOnGrid(const uint32_t* patchCells, const float* table, int count, float* out);

}  // namespace velmora
