// Text labels of the interface: every one in the game's font.
#pragma once

#include <string>

#include "platform/engine/color.h"
#include "platform/engine/label.h"

namespace ui_text {

constexpr const char* kFont = "fonts/FOT-SlumpStd-DB.ttf";

// A one-line label (null when it cannot be made).
engine::Label* label(const std::string& text, float size, const engine::Color3B& color = engine::Color3B(0, 0, 0));
// A label wrapped to width with the given alignment.
engine::Label* wrapped(const std::string& text, float size, float width, engine::TextHAlignment align,
                       const engine::Color3B& color = engine::Color3B(0, 0, 0));
// Scales node down so that it is at most width units wide.
void fitWidth(engine::Node* node, float width);

}  // namespace ui_text
