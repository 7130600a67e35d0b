// The expressions of the character templates and of the kit's default
// expression text, built from a template's eyes and mouth.
//
// Every expression text holds kTemplateExpressionCount expressions. Slots 0
// to 8 have the roles the animation engine gives them (idle motions, the
// look-up term, the speech mouth shapes, eye closure); slots 9 to 12 are the
// four rendered frames of a template (named per template); 13 onwards are
// further faces the animation can reach. Entries are Gaussian displacements
// {type, x, y, dx, dy, sx, sy, angle} in the template's face-texture frame
// (normalised, y up): type bit 0 moves the face skin, bit 1 the chin layer.
#pragma once

#include <string>
#include <vector>

#include "facekit/synth/model_record.h"

namespace velmora {
namespace templates {

constexpr int kTemplateExpressionCount = 17;
constexpr int kFirstFrameExpression = 9;
constexpr int kFrameExpressionSlots = 4;

// The face frame the entries are placed in: side-0 eye (larger x), side-1
// eye, mouth ends A (smaller x) and B, normalised with y up.
struct FaceFrame {
  float eye0[2], eye1[2], mouthA[2], mouthB[2];
};

// ensures: the rectangle of the expression text for the frame (side-0 eye,
//          side-1 eye, mouth B, mouth A).
CharaRect frameRect(const FaceFrame& frame);

// The names an expression slot may take.
const std::vector<std::string>& expressionNames();
bool isExpressionName(const std::string& name);

// requires: frameNames holds at most kFrameExpressionSlots known names.
// ensures:  kTemplateExpressionCount expressions: the fixed slots, then
//           slots 9.. from frameNames (the kit's defaults where a name is
//           missing), then the further faces. Expression 4 is disabled.
std::vector<ExprData> buildExpressions(const FaceFrame& frame,
                                       const std::vector<std::string>& frameNames);

}  // namespace templates
}  // namespace velmora
