// Section checks and atomic writing for the kit's container files.
#include "facekit/synth/container_io.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace velmora {

// Checks section tables, reads sections into malloc'd buffers and replaces files through a
// temporary one. checkSections holds offsets in 64 bits, so offset + size cannot wrap; empty
// sections are skipped without moving end. With a 64-byte header, (64, 100) sets end to 164, so an
// ordered next section may start at 164 but not at 160.
const char* checkSections(const SectionEntry* sections, int count, uint64_t headerBytes,
                          uint64_t fileSize, uint64_t maxSection, bool ordered) {
  uint64_t end = headerBytes;
  for (int k = 0; k < count; ++k) {
    const uint64_t offset = sections[k].offset, size = sections[k].size;
    if (size == 0) continue;
    if (size > maxSection) return "section too large";
    if (offset < headerBytes) return "section inside the header";
    if (offset + size > fileSize) return "section past the end of the file";
    if (ordered && offset < end) return "sections overlap or are out of order";
    end = offset + size;
  }
  return nullptr;
}

int64_t openFileSize(void* file) {
  struct stat info;
  if (!file || fstat(fileno(static_cast<std::FILE*>(file)), &info) != 0) return -1;
  return int64_t(info.st_size);
}

unsigned char* readFileSection(void* file, uint32_t offset, uint32_t size, uint32_t extra) {
  std::FILE* f = static_cast<std::FILE*>(file);
  if (!f || size == 0) return nullptr;
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size_t(size) + extra));
  if (!buffer) return nullptr;
  // A short read counts as failure, so a returned buffer is filled up to size.
  if (std::fseek(f, long(offset), SEEK_SET) != 0 || std::fread(buffer, 1, size, f) != size) {
    std::free(buffer);
    return nullptr;
  }
  return buffer;
}

bool writeFileAtomically(const char* path, const ByteSpan* spans, int count) {
  if (!path) return false;
  const std::string temporary = std::string(path) + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (int k = 0; ok && k < count; ++k)
    ok = spans[k].size == 0 || std::fwrite(spans[k].bytes, 1, spans[k].size, f) == spans[k].size;
  // fclose stands first so the file is closed even after a failed write, and its result counts
  // because buffered bytes may be written only then.
  ok = (std::fclose(f) == 0) && ok;
  // Renaming last means path never names a half-written file.
  if (ok) ok = std::rename(temporary.c_str(), path) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace velmora
