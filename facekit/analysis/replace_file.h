// Writing a resource file so that a failed write never destroys the file
// it replaces: the bytes go to a temporary file beside it, which is flushed
// to disk and then renamed over the old one.
#pragma once

#include <cstddef>

namespace velmora {

// requires: path not null; bytes holds size bytes (may be null when size is 0).
// ensures:  true with the file at path holding exactly the bytes; false with
//           the old file (if any) untouched and no temporary file left over.
bool replaceFileContents(const char* path, const void* bytes, size_t size);

}  // namespace velmora
