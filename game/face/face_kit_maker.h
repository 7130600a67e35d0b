// The adapter over the real face kit (vl_mub_x.h), as VlMub makes it by
// default.
#pragma once

#include <memory>

#include "game/face/vl_mub.h"

std::unique_ptr<VlMub::Kit> makeFaceKitAdapter();
