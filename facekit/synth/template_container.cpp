// Template container reader and writer (layout in template_container.h).
// The header's sections are checked against the file's length and order at
// opening, so later reads never seek or allocate on an unchecked word.
#include "facekit/synth/template_container.h"

#include <cstdlib>
#include <cstring>

#include "facekit/synth/container_io.h"
#include "facekit/synth/png_rows.h"

namespace velmora {
namespace {

// Reads and writes a single-file container: a table of offset and size words, then the feature
// text and PNG images. Opening validates the whole table before the reader adopts the file, and
// the getters then look up a word pair, read that section and, for images, decode it. Writing runs
// the other way: images are encoded first because their sizes determine the offsets, then header
// and sections go out in one atomic write.
constexpr int kMftOffsetWord = 1;
// Image 0 uses words 3 and 4, image 11 words 25 and 26, the last of the 27.
constexpr int imageOffsetWord(int id) { return 3 + 2 * id; }

// Frees what it holds when it goes out of scope.
struct Owned {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  ~Owned() { std::free(bytes); }
};

}  // namespace

mkovrData::mkovrData() : file_(nullptr), state_(0) {
  std::memset(header_, 0, sizeof header_);
  header_[0] = kTemplateMagic;
}

mkovrData::~mkovrData() { closeFile(); }

// Also run by openFile and the destructor, so it must work with no file open. header_ keeps its
// old words.
void mkovrData::closeFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  state_ = 0;
}

int mkovrData::openFile(const char* path) {
  closeFile();
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    std::perror("fopen");
    return 1;
  }
  unsigned char raw[kTemplateHeaderBytes];
  const int64_t fileSize = openFileSize(f);
  const char* reason = nullptr;
  // Parsed into a local copy, so a refused file never replaces the words in header_.
  uint32_t header[kTemplateHeaderWords];
  if (fileSize < 0 || std::fread(raw, 1, sizeof raw, f) != sizeof raw) {
    reason = "short header";
  } else {
    for (int k = 0; k < kTemplateHeaderWords; ++k) header[k] = getLE32(raw + 4 * k);
    SectionEntry sections[1 + kTemplateImages];
    // Entry 0 is the feature text (words 1 and 2) and entry k is image k - 1, the order in which
    // checkSections receives them.
    for (int k = 0; k <= kTemplateImages; ++k) sections[k] = {header[1 + 2 * k], header[2 + 2 * k]};
    if (header[0] != kTemplateMagic)
      reason = "bad magic";
    else if (header[2] > kMaxTemplateMftBytes)
      reason = "feature text too large";
    else
      reason = checkSections(sections, 1 + kTemplateImages, kTemplateHeaderBytes,
                             uint64_t(fileSize), kMaxTemplateSection, true);
  }
  if (reason) {
    std::fprintf(stderr, "template container %s refused: %s\n", path, reason);
    std::fclose(f);
    return 1;
  }
  std::memcpy(header_, header, sizeof header_);
  file_ = f;
  state_ = 1;
  return 0;
}

int mkovrData::readSection(int offsetWord, unsigned char** bytes, uint32_t* size,
                           uint32_t extra) {
  // The size word directly follows its offset word. Any extra bytes are room in the buffer and are
  // not counted in *size.
  const uint32_t n = header_[offsetWord + 1];
  unsigned char* buffer = readFileSection(file_, header_[offsetWord], n, extra);
  if (!buffer) return 1;
  *bytes = buffer;
  *size = n;
  return 0;
}

int mkovrData::getMFT(unsigned char** data, unsigned* size) {
  unsigned char* bytes = nullptr;
  uint32_t n = 0;
  // The one extra byte holds the terminating zero written below.
  if (readSection(kMftOffsetWord, &bytes, &n, 1) != 0) return 1;
  bytes[n] = 0;
  *data = bytes;
  *size = n;
  return 0;
}

int mkovrData::getImage(int id, unsigned char** data, unsigned* w, unsigned* h) {
  // The bound also keeps the word index inside header_.
  if (id < 0 || id >= kTemplateImages) return 1;
  // Owned frees the compressed bytes on every return; the caller receives only the decoded pixels.
  Owned png;
  uint32_t n = 0;
  if (readSection(imageOffsetWord(id), &png.bytes, &n, 0) != 0) return 1;
  return decodePngBottomUp(png.bytes, n, kPngRgb, data, w, h) == 0 ? 0 : 1;
}

int writeTemplateContainer(const char* path, const TemplateContent& content) {
  if (!path || !content.mft || content.mftSize == 0 || content.mftSize > kMaxTemplateMftBytes)
    return 0;
  // Encoded images stay here until the file is written, and are freed on every return path.
  Owned pngs[kTemplateImages];
  for (int id = 0; id < kTemplateImages; ++id) {
    const TemplateImage& image = content.images[id];
    if (!image.rgb) continue;
    if (image.width < 1 || image.height < 1 || image.width > kMaxPngSide ||
        image.height > kMaxPngSide ||
        encodePngBottomUp(image.rgb, image.width, image.height, kPngRgb, &pngs[id].bytes,
                          &pngs[id].size) != 0)
      return 0;
  }
  unsigned char header[kTemplateHeaderBytes] = {};
  putLE32(header, kTemplateMagic);
  uint64_t position = kTemplateHeaderBytes;
  auto place = [&](int offsetWord, size_t size) {
    // An empty slot keeps its zero words and takes no space. With 1000 bytes of text, the first
    // image present starts at 108 + 1000 = 1108.
    if (size == 0) return;
    putLE32(header + 4 * offsetWord, uint32_t(position));
    putLE32(header + 4 * (offsetWord + 1), uint32_t(size));
    position += size;
  };
  place(kMftOffsetWord, content.mftSize);
  for (int id = 0; id < kTemplateImages; ++id) {
    if (pngs[id].size > kMaxTemplateSection) return 0;
    place(imageOffsetWord(id), pngs[id].size);
  }
  // Offsets are 32-bit words. At the current limits the total stays under 770 MiB, so this matters
  // only if those limits are raised.
  if (position > 0xFFFFFFFFull) return 0;
  ByteSpan spans[2 + kTemplateImages];
  int n = 0;
  spans[n++] = {header, sizeof header};
  spans[n++] = {reinterpret_cast<const unsigned char*>(content.mft), content.mftSize};
  // The spans must follow the order of the place calls, or the offsets would point at the wrong
  // bytes; empty slots add zero-length spans.
  for (int id = 0; id < kTemplateImages; ++id) spans[n++] = {pngs[id].bytes, pngs[id].size};
  return writeFileAtomically(path, spans, n) ? 1 : 0;
}

}  // namespace velmora
