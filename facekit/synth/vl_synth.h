// The synthesis facade: the one public door to face synthesis. A VlSynth is
// initialised on the kit's resource directory, takes a few parameters, and
// either detects the feature points of a photo (Detect, GetVlfp) or builds a
// face model from a photo and a character template (MkOvrSynth), handing
// out an in-memory face model container released with DestroyFaceBin.
//
// Results: 0 success; -2 invalid resource directory or a refused
// parameter; -4 not initialised, detection failed or synthesis failed.
// Every failure of Init, Detect and MkOvrSynth is logged through Log::e.
// The state beneath (synth_c.h) is process-wide: one VlSynth at a time,
// everything on the caller's thread.
#pragma once

namespace velmora {

class VlSynthImpl;

// Up to 12 points of one feature part, x and y in 0..1 of the analysis
// frame, y upwards.
struct vlFeaturePoint {
  int count;
  float xy[12][2];
};

// The face contour: count (x, y) points in an array owned by the record.
struct vlContour {
  int count;
  float* xy;
};

// The feature-point record: image direction (0 upright, 1, 2, 3 one of the
// rotations), parts 0 to 7 (detection fills 0 outline, 1 the eye at the
// image's right, 2 the other eye, 3 mouth, 4 and 5 the eye outlines; 6 and 7
// stay zero) and the contour.
struct vlfp_st {
  int direction;
  vlFeaturePoint parts[8];
  vlContour contour;
};

class VlSynth {
 public:
  // The photo handed in: packed RGB, 3 bytes a pixel, rows from the top,
  // and an optional 8-bit face mask of the same size (65 and above = face).
  // Owned by the caller; the facade only reads it.
  struct Img {
    int width;
    int height;
    unsigned char* pixels;
    unsigned char* mask;
  };

  // A holder owning one feature-point record; copies are deep.
  class Vlfp {
   public:
    // ensures: a zero-filled record (construction fails with bad_alloc
    //          when it cannot be allocated).
    Vlfp();
    ~Vlfp();
    Vlfp(const Vlfp&) = delete;
    Vlfp& operator=(const Vlfp&) = delete;

    // ensures: 1 and this holds a new deep copy of other's record (a
    //          contour only when other's count is above 0; else count 0 and
    //          no array); a copy from itself changes nothing. 0 when memory
    //          is short, this record then kept as it was.
    int CopyFrom(const Vlfp& other);

    vlfp_st* record() { return record_; }
    const vlfp_st* record() const { return record_; }

   private:
    vlfp_st* record_;
  };

  // Parameter ids of SetParami (the table of synth_c.h).
  enum Param {
    kBlurRadiusA = 0,
    kBlurRadiusB = 1,
    kEyeMode = 2,
    kMakeOverTextureSize = 3,
    kModelTextureSize = 4,
    kCompositionSize = 5,
    kBorderSmoothing = 6,
    kFrameHeightRatio = 7,
    kFrameVerticalOffset = 8,
    kExprTextPath = 9,
    kMode = 10,
    kSecondFlag = 11,
    kFaceType = 12,
    kSecondText = 13,
    kFitFrameToPhoto = 14,
    kTorsoRefinement = 15,
    kDetectDirection = 16,
    kOutsideFill = 17,
    kFillColour = 18,
    kExtraTint = 101,
  };

  VlSynth();
  virtual ~VlSynth();
  VlSynth(const VlSynth&) = delete;
  VlSynth& operator=(const VlSynth&) = delete;

  // ensures: 0 and initialised when the directory holds the depth
  //          resources; -2 (logged) otherwise. secure selects the same
  //          operation.
  int Init(const char* resourceDir, bool secure);
  // ensures: 0 accepted, -2 refused, -4 not initialised. For id 16 the
  //          value is remapped first: 1 -> 0, 2 -> 2, 3 -> 3, 4 -> 1, any
  //          other -> -1 (every direction).
  int SetParami(Param id, int value);
  // ensures: 0 and a deep copy of points held and marked preset (the next
  //          Detect returns at once); -4 (logged) when memory is short.
  int SetVlfp(Vlfp& points);
  // ensures: 0 and points := a deep copy of the held record; -4 (logged)
  //          when no record is held (no Detect or SetVlfp yet) or memory is
  //          short.
  int GetVlfp(Vlfp& points);
  // ensures: 0 with the photo's feature points held (or the preset ones
  //          kept); -4 when not initialised or detection failed (logged).
  int Detect(Img& photo);
  // ensures: 0 with *out := a new faceBinMem owned by the caller (mode 4),
  //          or *out untouched when parameter 10 is 0 or 1 (nothing is
  //          built); -4 when not initialised or synthesis failed (logged).
  int MkOvrSynth(Img& photo, const char* templatePath, void** out);
  // Deletes a container handed out by MkOvrSynth; null is ignored.
  static void DestroyFaceBin(void* container);

 private:
  VlSynthImpl* impl_;
};

}  // namespace velmora
