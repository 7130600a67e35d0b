// The face adapter's five paths: resource directory, common-parts
// directory, template file, expression file and item directory. Each is a
// zero-terminated path of at most kMaxPathLength bytes in a fixed buffer,
// as the kit takes them. A path is only taken when it exists and fits;
// otherwise the old one stays and the setter says so.
#pragma once

#include <cstddef>

class AdapterPaths {
 public:
  enum Slot { kResourceDir = 0, kCommonPartsDir, kTemplate, kExpression, kItemDir, kSlotCount };
  static constexpr size_t kBufferSize = 1024;
  static constexpr size_t kMaxPathLength = kBufferSize - 1;

  AdapterPaths();

  // Clears every slot.
  void clear();
  // 0 when path exists and fits into the slot (the slot then holds it);
  // -1 (logged) for a null, missing or too long path, which leaves the slot.
  int set(Slot slot, const char* path);
  const char* get(Slot slot) const { return buffers_[slot]; }
  bool isSet(Slot slot) const { return buffers_[slot][0] != '\0'; }

 private:
  char buffers_[kSlotCount][kBufferSize];
};
