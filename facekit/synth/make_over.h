// The make-over: the player's face placed into a character template by a
// similarity (or affine) transform of the eyes and mouth, colour-matched to
// the template's skin, the template's features morphed towards the face's,
// the template picture deformed accordingly, and the two blended through the
// template's blend mask. VLMakeOver works in the template's frame; VlOverlay
// keeps the face's frame and paints the template over it.
//
// Images are vlmimg_st words (byte 0 red .. byte 3 alpha), rows bottom-up;
// features normalised 0..1 with y up. Masks: the sampling mask's red above 4
// marks template skin, its green above 4 where the placed face shows skin;
// the blend mask's red is 0 to take the face, 255 to keep the template.
#pragma once

#include "facekit/synth/colour_transfer.h"
#include "facekit/synth/mat3f.h"
#include "facekit/synth/template_flags.h"
#include "facekit/synth/vlm_types.h"

namespace velmora {

// Sampling-mask bytes above this mark skin.
constexpr unsigned kSampleMaskThreshold = 4;

// The lip variant runs when the face's lip statistics have count 0 above
// this factor times count 1 and centre 0 below kLipCentreLimit.
constexpr double kLipCountFactor = 2.0;
constexpr double kLipCentreLimit = 0.05;

// ensures: the transform taking B's normalised frame onto A's by rotation,
//          uniform scale and translation fitted in pixels (A scaled by wA,
//          hA; B by wB, hB), the rotation set by the centroid-to-mouth
//          directions. Degenerate points (all three on one spot, or
//          collinear) give entries that fail isUsablePlacing.
Mat3f GetSimilarityMat3f(Mat3f A, float wA, float hA, Mat3f B, float wB, float hB);

// ensures:  1 with out := the made-over picture (alpha 0), outFeatures := the
//           face's features in the template picture, defMap := the
//           deformation map (empty with NODEFORM), ctFace and ctTemplate
//           (unless SKINCOLOR) := the statistics; faceFeatures transformed
//           in place, base and blendMask deformed in place.
//           0 when an image lacks pixels, out, sampleMask or blendMask
//           differs from base's size, extra is smaller, a feature count
//           lies outside its array or the two edge counts differ; when the
//           eyes and mouth of either set are collinear or
//           coincide, a warp line has zero length, a sample list or a
//           histogram is empty, statistics fail, or memory is short; the
//           outputs are then not to be used.
int VLMakeOver(vlmimg_st* out, vlmfeature_st* outFeatures, vlmimg_st* face,
               vlmfeature_st* faceFeatures, vlmimg_st* base, const vlmfeature_st* templateFeatures,
               const vlmimg_st* sampleMask, vlmimg_st* blendMask, const vlmimg_st* extra,
               vlmdefmap_st* defMap, CTInfo_t* ctFace, CTInfo_t* ctTemplate, float ratio,
               const bool flags[kTemplateFlagCount]);

// ensures:  1 with out := the template painted over the face through the
//           blend mask in the face's frame, placing := the template-to-face
//           transform, templateFeatures transformed by it, defMap the map
//           (empty with NODEFORM), ctFace and ctTemplate the statistics.
//           0 on the failures of VLMakeOver (out without pixels, masks of
//           another size than base, counts outside their arrays, unequal
//           edge counts, ...); outputs then not to be used.
int VlOverlay(vlmimg_st* out, const vlmfeature_st* faceFeatures, const vlmimg_st* base,
              const vlmimg_st* sampleMask, const vlmimg_st* blendMask,
              vlmfeature_st* templateFeatures, vlmdefmap_st* defMap, Mat3f& placing,
              CTInfo_t* ctFace, CTInfo_t* ctTemplate, float ratio,
              const bool flags[kTemplateFlagCount]);

}  // namespace velmora
