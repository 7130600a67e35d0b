// Names of the template flags in index order.
#include "facekit/synth/template_flags.h"

namespace velmora {

const char* const kTemplateFlagNames[kTemplateFlagCount] = {
    "HISTGRAM", "NOEYEFIX",  "NOCOLFIX", "NOFACEGAP",  "NODEFORM",
    "KEEPANGLE", "INVCOLFIX", "GRAYSCALE", "EYEFIT",   "SKINCOLOR",
    "AFFINE",   "LIPTRANS",  "LIPENHANCE", "OUT_EQHEIGHT", "OUT_AFFINE"};

}  // namespace velmora
