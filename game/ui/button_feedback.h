// The press feedback of the interface's buttons: the button shrinks to 0.95
// and springs back to 1.0 in 0.3 s with an elastic-out easing.
#pragma once

#include "platform/engine/node.h"

namespace button_feedback {

constexpr float kPressedScale = 0.95f;
constexpr float kSpringSeconds = 0.3f;
constexpr float kDefaultPeriod = 0.3f;

void bounce(engine::Node* button, float period = kDefaultPeriod);

}  // namespace button_feedback
