/*
 * Turns a parsed property list into a SpriteSheetInfo. readSpriteSheet reads the metadata first,
 * because the format picks the key names for the frames and the picture size bounds their
 * rectangles. Each frame dictionary then goes through readFrame, whose rectangle, point and size
 * texts all end in parseNumbers. Results are built in local values and copied out at the end, so a
 * failure at any depth leaves the caller's output as it was.
 */
#include "platform/engine/sprite_sheet.h"

#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// Pulls exactly `count` numbers out of a text of braces, commas and numbers.
bool parseNumbers(const std::string& text, float* out, int count) {
  // Braces must balance, but commas and spaces are merely skipped, so "{{2,2},{30,40}}" and "2 2
  // 30 40" give the same four numbers.
  const char* p = text.c_str();
  int found = 0;
  int depth = 0;
  while (*p) {
    char c = *p;
    if (c == '{') {
      ++depth;
      ++p;
    } else if (c == '}') {
      // Failing at once matters: in "}{" the depth would come back to zero by the end.
      if (--depth < 0) return false;
      ++p;
    } else if (c == ',' || c == ' ') {
      ++p;
    } else {
      char* end = nullptr;
      double value = std::strtod(p, &end);
      // The count test comes before the write, so a surplus number cannot run past out. The finite
      // test rejects "inf" and "nan", which strtod reads as numbers.
      if (end == p || found == count || !std::isfinite(value)) return false;
      out[found++] = static_cast<float>(value);
      p = end;
    }
  }
  // Too few numbers fail only here, after out was partly written, which is why the callers parse
  // into an array of their own.
  return depth == 0 && found == count;
}

// A missing key and a value that is not a string both give null, so an optional field of the wrong
// type counts as absent.
const std::string* textOf(const PlistValue& frame, const char* key) {
  const PlistValue* value = frame.find(key);
  return value && value->isString() ? &value->text() : nullptr;
}

bool readFrame(const std::string& name, const PlistValue& frame, int format, SheetFrameInfo* out,
               std::string* why) {
  if (!frame.isDictionary()) {
    *why = "is not a dictionary";
    return false;
  }
  const char* rectKey = format == 3 ? "textureRect" : "frame";
  const char* offsetKey = format == 3 ? "spriteOffset" : "offset";
  const char* sourceKey = format == 3 ? "spriteSourceSize" : "sourceSize";
  const char* rotatedKey = format == 3 ? "textureRotated" : "rotated";
  SheetFrameInfo info;
  info.name = name;
  const std::string* rect = textOf(frame, rectKey);
  if (!rect || !parseRectText(*rect, &info.rect)) {
    *why = std::string("has no valid \"") + rectKey + "\"";
    return false;
  }
  const std::string* offset = textOf(frame, offsetKey);
  if (offset && !parsePairText(*offset, &info.offset.x, &info.offset.y)) {
    *why = std::string("has a malformed \"") + offsetKey + "\"";
    return false;
  }
  // Stays in force when no source size is given: the frame then counts as untrimmed.
  info.originalSize = info.rect.size;
  const std::string* source = textOf(frame, sourceKey);
  if (source && !parsePairText(*source, &info.originalSize.width, &info.originalSize.height)) {
    *why = std::string("has a malformed \"") + sourceKey + "\"";
    return false;
  }
  // In format 3 "spriteSize" replaces the size read from "textureRect"; the origin stays.
  if (format == 3) {
    const std::string* spriteSize = textOf(frame, "spriteSize");
    if (spriteSize && !parsePairText(*spriteSize, &info.rect.size.width, &info.rect.size.height)) {
      *why = "has a malformed \"spriteSize\"";
      return false;
    }
    if (const PlistValue* aliases = frame.find("aliases")) {
      for (const PlistValue& alias : aliases->items()) {
        // Unusable aliases are passed over and do not fail the sheet.
        if (alias.isString() && !alias.text().empty()) info.aliases.push_back(alias.text());
      }
    }
  }
  if (const PlistValue* rotated = frame.find(rotatedKey)) info.rotated = rotated->asBoolean();
  // Tested after "spriteSize" had its chance to change the size. Zero sizes pass, and offsets may
  // be negative.
  if (info.rect.size.width < 0 || info.rect.size.height < 0 || info.rect.origin.x < 0 || info.rect.origin.y < 0) {
    *why = "has a negative rectangle";
    return false;
  }
  *out = info;
  return true;
}

}  // namespace

bool parseRectText(const std::string& text, Rect* rect) {
  float n[4];
  if (!parseNumbers(text, n, 4)) return false;
  *rect = Rect(n[0], n[1], n[2], n[3]);
  return true;
}

bool parsePairText(const std::string& text, float* first, float* second) {
  float n[2];
  if (!parseNumbers(text, n, 2)) return false;
  *first = n[0];
  *second = n[1];
  return true;
}

bool readSpriteSheet(const PlistValue& root, SpriteSheetInfo* sheet, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const PlistValue* frames = root.find("frames");
  if (!frames || !frames->isDictionary()) return fail("no \"frames\" dictionary");
  SpriteSheetInfo info;
  if (const PlistValue* metadata = root.find("metadata")) {
    if (const PlistValue* format = metadata->find("format")) info.format = static_cast<int>(format->asInteger());
    if (const std::string* name = textOf(*metadata, "textureFileName")) info.textureFileName = *name;
    if (const std::string* size = textOf(*metadata, "size")) {
      if (!parsePairText(*size, &info.textureSize.width, &info.textureSize.height)) {
        return fail("malformed metadata \"size\"");
      }
    }
  }
  // Without metadata or a format entry the format is still 0 and is refused here.
  if (info.format != 2 && info.format != 3) {
    return fail("sheet format " + std::to_string(info.format) + " is not supported (2 or 3)");
  }
  for (const auto& entry : frames->entries()) {
    SheetFrameInfo frame;
    std::string why;
    if (!readFrame(entry.first, entry.second, info.format, &frame, &why)) {
      return fail("frame '" + entry.first + "' " + why);
    }
    // Runs only when both sides of the picture size are positive.
    if (info.textureSize.width > 0 && info.textureSize.height > 0) {
      // A rotated frame swaps its sides on the picture: "{{100,0},{30,50}}" covers 50 by 30 pixels
      // there, so it reaches x = 150 and fails on a picture 140 wide.
      float w = frame.rotated ? frame.rect.size.height : frame.rect.size.width;
      float h = frame.rotated ? frame.rect.size.width : frame.rect.size.height;
      if (frame.rect.origin.x + w > info.textureSize.width || frame.rect.origin.y + h > info.textureSize.height) {
        return fail("frame '" + entry.first + "' lies outside the picture");
      }
    }
    info.frames.push_back(frame);
  }
  *sheet = info;
  return true;
}

}  // namespace engine
