// The face analysis entry points: set-up on the kit's resource directory,
// the allowed image direction, the analysis of one photo into a synthParam
// record, and the record's release.
//
// One analysis at a time: the analysis keeps its set-up (resource
// directory, finder, allowed direction) and its work buffers in
// process-wide state, as the rest of the kit does. Nothing here is
// re-entrant; init and release must not overlap an analysis.
//
// The analysis is deterministic for one photo: every network set-up seeds
// the C library's generator from a fixed value during an analysis (not from
// the clock), so the same photo and resources give the same record.
#pragma once

#include "facekit/analysis/synth_param.h"

namespace velmora {

struct st_image;

// Results of synthParamMain.
enum synthParamResult {
  kSynthParamOk = 0,
  kSynthParamNoFace = 5,           // no face in any permitted direction, eyes outside
                                   // the square or in an order that mirrors the face,
                                   // an empty photo, or a direction outside -1..3
  kSynthParamRecordMemory = 1,     // the record cannot be allocated
  kSynthParamNoMemory = -5,        // a work buffer cannot be allocated, or the photo
                                   // is larger than kMaxAnalysisPhotoPixels
  kSynthParamResource = -6,        // not initialised, or a resource of a stage is
                                   // missing or malformed (synthParamLastResourceError)
};

// Photos above this many pixels are refused before anything is allocated.
constexpr long long kMaxAnalysisPhotoPixels = 8192LL * 8192;

// requires: dir not null, the kit's resource directory.
// ensures:  0 with the directory kept, the finder created and initialised
//           on dir (its cascades' result is not checked here: a finder
//           without cascades finds nothing) and the direction -1; -2 when
//           dir does not fit the 1,024-byte directory buffer (nothing set).
int synthParamInit(const char* dir);

// ensures: the finder and the kept resources released; later analyses
//          return kSynthParamResource until the next synthParamInit.
void releaseSynthParam();

// ensures: d kept as the allowed direction and returned; values outside
//          -1..3 make every later analysis return kSynthParamNoFace.
vlSynthImageDirection setDetectDirection(vlSynthImageDirection d);

// requires: rgb width x height RGB24 pixels, rows from the top; mask null
//           or width x height bytes in the same layout (face >= 65).
// ensures:  kSynthParamOk with *out a new record (release it with
//           releaseSynthParamRecord); any other synthParamResult with *out
//           untouched. Every work buffer is freed on every exit. The first
//           analysis after synthParamInit loads and checks the directory's
//           resources (networks and tables) and keeps them for the later
//           ones until releaseSynthParam or the next synthParamInit; after a
//           failed load the next analysis loads again.
int synthParamMain(int width, int height, const unsigned char* rgb, const unsigned char* mask,
                   synthParam** out);

// ensures: the record's contour, then the record freed; null is ignored.
void releaseSynthParamRecord(synthParam* record);

// The resource behind the last kSynthParamResource: the file's path (empty
// for "not initialised") and the loader's own result code.
struct synthParamResourceError {
  char path[1024 + 64];
  int loaderResult;
};
const synthParamResourceError& synthParamLastResourceError();

// The face frame centre of the last analysis in analysis-square units and
// pixels (0.5 and 256 when no face was found), and its image direction.
extern int sp_imagedir;
extern float sp_facecenter_x, sp_facecenter_y;
extern float sp_src_center_x, sp_src_center_y;

// Wall-clock seconds of each stage of the last analysis (0 for a stage that
// did not run), for benchmarks and tuning; measuring changes no result.
enum synthParamStage {
  kStageResources, kStageFindFace, kStageFaceImages, kStageMouth, kStageBrows, kStageSideContours,
  kStageMouthLine, kStageEyeParts, kStageHeadOutline, kStageContour, kStageCount
};
const char* synthParamStageName(int stage);
const double* synthParamLastStageTimes();  // kStageCount values

// The finder seam. The analysis asks it for the first face's two eyes in
// the 512 x 512 bottom-up analysis square (pixels): the first eye, then the
// second. It returns false when it finds no face with eyes. Null restores
// the kit's cascade finder (the one synthParamInit creates); tests install
// a stub. The context pointer is handed back unchanged.
using synthParamFinder = bool (*)(void* context, st_image* square, float eyes[4]);
void setSynthParamFinder(synthParamFinder finder, void* context);

}  // namespace velmora
