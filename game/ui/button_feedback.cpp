/*
 * Sets the pressed scale at once, so only the spring back to full size is animated; a null button
 * is ignored.
 */
#include "game/ui/button_feedback.h"

#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_interval.h"

namespace button_feedback {

void bounce(engine::Node* button, float period) {
  if (!button) return;
  button->setScale(kPressedScale);
  button->runAction(engine::EaseElasticOut::create(engine::ScaleTo::create(kSpringSeconds, 1.f), period));
}

}  // namespace button_feedback
