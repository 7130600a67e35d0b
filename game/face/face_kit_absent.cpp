// A build without the face kit's synthesis and playback libraries.
#include "game/face/face_kit_maker.h"

std::unique_ptr<VlMub::Kit> makeFaceKitAdapter() { return nullptr; }
