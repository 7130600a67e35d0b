// The face and eye finder: finds faces and the two eyes of each face in a
// colour image with the boosted cascades of the kit's resource directory.
//
// Results are in pixels of the input image's own grid (column, row of its
// pixel array). One object per caller thread; nothing is shared.
#pragma once

#include "facekit/finder/st_image.h"

namespace velmora {

struct recognitionState;

class testRecognition {
 public:
  testRecognition();
  ~testRecognition();
  testRecognition(const testRecognition&) = delete;
  testRecognition& operator=(const testRecognition&) = delete;

  // Reads the cascades from dir (initMachine). type 0-2 sets the stop rule
  // (0: only the upright pass; 1: stop at the first pass with a face; 2:
  // every pass); parts is kept (facial-part detectors are not built). On a
  // failure writes "initMachine error" to standard output and returns the
  // non-zero result; the object then finds nothing until an init succeeds.
  int init(int type, int parts, const char* dir);

  // Reads "pbface020machineparam" (tree parent), "pbface0machineparam"
  // (0-degree child), "pbface20machineparam" (+20-degree child, and again
  // as the -20-degree child used mirrored) and "pbeyemachineparam" from dir.
  // The four face cascades must share one kind and window size. Returns 0,
  // or 1 at the first failure (the cascades then released).
  int initMachine(const char* dir);

  // requires: image holds width x height packed colour words (not owned).
  // ensures:  the results of every pass that ran; always returns 0. An
  //           object without cascades, or an empty or oversized image,
  //           finds nothing.
  int recognize(st_image* image);

  // The face count of a pass (0 or 1 after recognize; 0 for a pass out of
  // range or not run).
  int getFaceNum(int pass) const;
  // out[0..3] := x, y, width, height of face i of the pass; 0, or 1 when
  // the pass or i is out of range (out unchanged).
  int getFaceRect(int* out, int i, int pass) const;
  // out[0..3] := the first eye's centre (cascade as stored: the eye at the
  // larger x of an upright face) and the second's (cascade mirrored); 0, or
  // 1 when the pass has no eye results or the pass or i is out of range.
  int getEyePosi(float* out, int i, int pass) const;

  // Frees the results of the previous recognition.
  void clearScanParam();

  // For tests and benchmarks: true runs the plain search (square sums read
  // from the integral image, eyes searched for every face). The default
  // search reads per-scale square-sum images and stops the eye search at
  // the first face with both eyes; its results are bit-identical.
  void setPlainSearch(bool plain);

 private:
  recognitionState* impl_;
};

}  // namespace velmora
