// Sprite-sheet descriptions: the frames of a packed picture, read from a
// property list (property_list.h; the writer is that of the property list).
//
// Layout: a root dictionary with "frames" (frame name -> frame dictionary)
// and "metadata" ("format", "textureFileName", "size"). Rectangles are
// written "{{x,y},{w,h}}", points and sizes "{x,y}" / "{w,h}", in pixels of
// the picture with y down from its top edge. Offsets are y up: the centre of
// the trimmed picture minus the centre of the untrimmed one.
// - format 2: "frame", "offset", "rotated", "sourceColorRect", "sourceSize".
// - format 3: "textureRect", "spriteOffset", "spriteSize", "spriteSourceSize",
//   "textureRotated", "aliases" (more names of the same frame).
// A rotated frame is stored turned a quarter-turn clockwise: its rectangle
// on the picture is rect.height wide and rect.width high, and rect.size is
// the size the frame shows.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/property_list.h"

namespace engine {

struct SheetFrameInfo {
  std::string name;
  Rect rect;           // on the picture; size as shown
  bool rotated = false;
  Vec2 offset;         // y up
  Size originalSize;   // untrimmed
  std::vector<std::string> aliases;
};

struct SpriteSheetInfo {
  int format = 0;
  std::string textureFileName;  // as written; may be empty
  Size textureSize;
  std::vector<SheetFrameInfo> frames;
};

// Reads a description. False with the reason (the output untouched) for an
// unsupported format, a frame whose fields are missing or malformed, or a
// rectangle outside a given picture size.
bool readSpriteSheet(const PlistValue& root, SpriteSheetInfo* sheet, std::string* error);

// "{{x,y},{w,h}}" and "{a,b}" parsing; false when the text is malformed.
bool parseRectText(const std::string& text, Rect* rect);
bool parsePairText(const std::string& text, float* first, float* second);

}  // namespace engine
