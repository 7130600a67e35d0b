// The 15 template flags of the make-over, by index, as a template's feature
// text names them ("HISTGRAM", "NOEYEFIX", ...). Passed as bool[15].
#pragma once

namespace velmora {

enum TemplateFlag {
  kFlagHistgram = 0,      // histogram matching of the face to the template's skin
  kFlagNoEyeFix = 1,      // no effect
  kFlagNoColFix = 2,      // identity colour statistics
  kFlagNoFaceGap = 3,     // deformation weight 1 everywhere
  kFlagNoDeform = 4,      // no deformation map
  kFlagKeepAngle = 5,     // the overlay variant
  kFlagInvColFix = 6,     // the template's colours move towards the face's
  kFlagGrayscale = 7,     // the face is turned grey first
  kFlagEyeFit = 8,        // the eye outlines join the deformation lines
  kFlagSkinColor = 9,     // template statistics preset from the feature text
  kFlagAffine = 10,       // exact affine placing from the three points
  kFlagLipTrans = 11,     // lip variant with lip transfer
  kFlagLipEnhance = 12,   // lip variant with lip enhancement
  kFlagOutEqHeight = 13,  // no effect here
  kFlagOutAffine = 14,    // no effect
};

constexpr int kTemplateFlagCount = 15;

// The names in index order.
extern const char* const kTemplateFlagNames[kTemplateFlagCount];

}  // namespace velmora
