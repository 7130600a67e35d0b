// The adapter over the real face kit, as VlMub makes it by default. Null
// when this build has no face kit (VlMub then refuses every operation).
#pragma once

#include <memory>

#include "game/face/vl_mub.h"

std::unique_ptr<VlMub::Kit> makeFaceKitAdapter();
