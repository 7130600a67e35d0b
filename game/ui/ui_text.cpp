/*
 * Creates labels in the shared font, colouring them only if creation succeeded, and shrinks nodes
 * that are too wide.
 */
#include "game/ui/ui_text.h"

namespace ui_text {

engine::Label* label(const std::string& text, float size, const engine::Color3B& color) {
  engine::Label* label = engine::Label::create(text, kFont, size);
  if (label) label->setColor(color);
  return label;
}

engine::Label* wrapped(const std::string& text, float size, float width, engine::TextHAlignment align,
                       const engine::Color3B& color) {
  engine::Label* label = engine::Label::create(text, kFont, size, engine::Size(width, 0), align);
  if (label) label->setColor(color);
  return label;
}

void fitWidth(engine::Node* node, float width) {
  const float w = node->getContentSize().width;
  // A node 300 wide with a limit of 240 gets scale 0.8 on both axes; a narrower one keeps its
  // scale.
  if (w > width) node->setScale(width / w);
}

}  // namespace ui_text
