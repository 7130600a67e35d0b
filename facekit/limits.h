// Limits shared by every stage of the face kit. Outside data (photos,
// template and model containers, resource files) is checked against these
// where it enters, before anything is allocated for it.
#pragma once

#include <cstdint>

namespace velmora {

// Largest pixel count of an image the kit allocates (8192 x 8192): above
// any photo the kit is handed, low enough that width x height words fit an
// int index.
constexpr int64_t kMaxImagePixels = int64_t(8192) * 8192;

// Bytes of a path or text field of the kit's parameter blocks, the
// terminating zero included. Longer texts are refused, never cut.
constexpr int kMaxPathBytes = 1024;

}  // namespace velmora
