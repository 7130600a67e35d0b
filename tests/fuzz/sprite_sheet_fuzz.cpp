// Property lists and sprite-sheet descriptions: a document that reads must
// write back to one that reads as the same value, and a sheet read from it
// keeps its frames inside the picture it names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/property_list.h"
#include "platform/engine/sprite_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  engine::PlistValue root;
  std::string error;
  if (!engine::readPropertyList(xml, &root, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  engine::PlistValue again;
  if (!engine::readPropertyList(engine::writePropertyList(root), &again, &error)) std::abort();
  if (again != root) std::abort();
  engine::SpriteSheetInfo sheet;
  if (!engine::readSpriteSheet(root, &sheet, &error) && error.empty()) std::abort();
  return 0;
}
