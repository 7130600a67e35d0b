// The masks and planes of a character template, derived from its drawn
// geometry (template_spec.h) and its decoration mask:
//   blend mask   red 0 where the player's face shows (an ellipse round the
//                eyes and mouth, fading out before the disc's rim), 255 on
//                the outline ring, outside the disc and on the template's
//                own marks (partly on soft marks such as blush). With
//                INVCOLFIX the make-over reads the mask the other way round
//                (255 the face, 0 the template moved to the face's colours),
//                and the mask is stored inverted.
//   sample mask  red: template skin (inside the rim, off the marks); green:
//                where the placed face shows skin (cheeks, nose, mouth and
//                chin, not the eyes or brows)
//   planes       red: depth, a low dome over the disc; green: torso factor
//                (how much a point follows the head), 1 over the face; blue:
//                the face mask, the disc with its outline
// All images are RGB, width x height x 3 bytes, rows bottom-up (row 0 is
// the bottom of the picture), as the template container's writer takes them.
#pragma once

#include <vector>

#include "tools/templates/template_spec.h"

namespace velmora {
namespace templates {

// ensures: true when the make-over reads spec's blend mask inverted.
bool blendMaskInverted(const std::vector<std::string>& flags);

struct TemplateMasks {
  std::vector<unsigned char> blend, sample, planes;
};

// requires: decor holds spec.width x spec.height grey bytes, rows bottom-up.
// ensures:  the three images of spec's size.
TemplateMasks buildTemplateMasks(const TemplateSpec& spec, const std::vector<unsigned char>& decor);

// Thresholds of the make-over's sample mask, and the least number of skin
// samples of each kind a template gives (the lint checks them).
constexpr unsigned kSkinMark = 255;
constexpr int kMinSkinSamples = 2000;

}  // namespace templates
}  // namespace velmora
