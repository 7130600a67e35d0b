// Model building: one photo, its analysis record and the parameter block
// into a face model container. The face square is cut from the photo
// (face_texture.cpp), painted into the template by the make-over driver,
// alpha masks are drawn from the moved feature points (face_masks.cpp),
// the textures composed and stored with the template's planes
// (face_compose.cpp), and the model record built (model_record.h).
//
// Texels here are words with red in bits 24-31, green 16-23, blue 8-15 and
// alpha 0-7; handing them to the make-over or the container reverses the
// bytes of every word (red, green, blue, alpha in memory). Textures and
// planes keep row 0 at the bottom of the face; points are normalised to the
// face square, y upwards. Sizes: b = parameter 3 (make-over texture), n =
// parameter 4 (model texture).
#pragma once

#include <cstdint>

#include "facekit/analysis/synth_param.h"
#include "facekit/synth/model_record.h"
#include "facekit/synth/synth_c.h"

namespace velmora {

class faceBinMem;

constexpr int kModelSlots = 24;

// One image slot of a build: texels (texture slots) or bytes (planes).
struct ModelSlot {
  int width;
  int height;
  void* pixels;  // malloc'd, owned by the build
};

// What one build carries from step to step: the template's three planes
// after the make-over (planeSide x planeSide bytes, owned), the slots and
// the chin box. Buffers are the kit's scratch blocks (scratch.h) or
// malloc'd.
struct ModelBuild {
  uint8_t* preFacePK;
  uint8_t* preFaceZ;
  uint8_t* preTorsoFactor;
  int planeSide;
  ModelSlot slots[kModelSlots];
  ChinBox chin;
};

void initModelBuild(ModelBuild* build);
// ensures: every plane and slot buffer handed back to the scratch (or freed).
void releaseModelBuild(ModelBuild* build);

// requires: rgb holds w x h x 3 bytes, rows from the top; sp's part counts
//           within 0..32, its contour count points; gm's sizes accepted;
//           photoId 0 or the number analysePhoto gave this photo.
// ensures:  1 with *out := a new container (mode 4 and parameter 10 = 4);
//           1 and *out untouched for parameter 10 other than 4; 0 (*out
//           untouched) when the make-over, the record or a container
//           operation fails or memory is short. sp's points are moved into
//           the made-over texture's frame.
int synthOnlyMain(int mode, const unsigned char* rgb, int w, int h, synthParam* sp,
                  genModelParam* gm, faceBinMem** out, const unsigned char* mask,
                  uint64_t photoId = 0);

// Steps of synthOnlyMain, each usable on its own.

// ensures: 1, *texA := n x n texels and, when b != n, *texB := b x b texels
//          of the face square (else null); sp's points moved into square
//          units; gm's eye distance set. 0 when memory is short (nothing
//          returned). With a photo number (analysePhoto's, not 0) the
//          textures are kept, and a later call for the same photo, square,
//          direction, sizes and fill takes copies of them instead of
//          sampling again.
int resampleFaceTexture(synthParam* sp, genModelParam* gm, const unsigned char* rgb, int w,
                        int h, uint32_t** texA, uint32_t** texB, uint64_t photoId = 0);
// ensures: the kept textures freed.
void releaseFaceTextureCache();

// requires: src b x b texels, out n x n texels (out may be src when b == n).
// ensures:  1 with the template's planes in build, src made over in place,
//           out its n x n copy and sp's parts 0 to 5 moved into the made-over
//           texture's frame; modes below 2 only clear the planes (1). 0 when
//           a part holds more than 12 points, the make-over fails or memory
//           is short.
int synthesisInitImgDone(int mode, synthParam* sp, genModelParam* gm, uint32_t* src,
                         uint32_t* out, ModelBuild* build);

// requires: texA n x n, texB b x b or null when b == n; build's planes set
//           by synthesisInitImgDone.
// ensures:  1 with *out a new container (parameter 10 = 4) or untouched
//           (any other mode); 0 when a container operation or the model
//           record fails or memory is short (*out untouched).
int genModelToBin(synthParam* sp, genModelParam* gm, const uint32_t* texA, const uint32_t* texB,
                  ModelBuild* build, faceBinMem** out);

// The alpha planes of a build (n x n bytes each, rows bottom-up).
struct FaceAlphaMasks {
  uint8_t* faceAlpha;   // A
  uint8_t* innerAlpha;  // D
  uint8_t* chinAlpha;   // E
  int side;             // n, 0 when the planes' side is not known
};

// requires: parts holds parts 0 to 3 (counts within 0..32); faceMask n x n.
// ensures:  1 with the three planes (malloc'd) and *chin the chin box; 0
//           when memory is short (nothing returned).
int buildFaceAlphaMasks(const synthParamPart* parts, int n, int eyeMode, const uint8_t* faceMask,
                        FaceAlphaMasks* masks, ChinBox* chin);
void releaseFaceAlphaMasks(FaceAlphaMasks* masks);

// The border smoothing radius of a texel of alpha a (0 < a < 255) at row
// weight wy, in double precision: int(2.4424994e-6 wy a (255 - a)^2) + 1.
int borderSmoothingRadius(double wy, int a);

// requires: texA n x n, texB b x b or null (b == n); masks from
//           buildFaceAlphaMasks; mouthY the y of point 2 of part 3.
// ensures:  1 with slots 0, 1, 2 filled (when empty) as the composition
//           says; 0 when memory is short.
int composeFaceTexture(const genModelParam& gm, const uint32_t* texA, const uint32_t* texB,
                       const FaceAlphaMasks& masks, float mouthY, ModelBuild* build);

// ensures: 1 and every filled texture slot, byte-reversed to red, green,
//          blue, alpha memory order, stored by texture id, and the maps;
//          0 as soon as the container refuses one.
int storeModelImages(ModelBuild* build, faceBinMem* container, int eyeMode);

}  // namespace velmora
