// Face model container in memory and its file reader and writer (layout in
// face_bin.h). Sizes from files are checked against the file's length before
// any allocation; size arithmetic is 64-bit.
#include "facekit/synth/face_bin.h"

#include <cstdlib>
#include <cstring>

#include "facekit/synth/container_io.h"
#include "facekit/synth/png_rows.h"
#include "facekit/contract.h"

namespace velmora {
namespace {

// These are word indices, not byte offsets. A section's size word directly follows its offset
// word: image 2 has its offset in word 7 and its size in word 8.
constexpr int kRecordOffsetWord = 1;
constexpr int kRecordSizeWord = 2;
constexpr int imageOffsetWord(int id) { return 3 + 2 * id; }
constexpr int mapOffsetWord(int id) { return 39 + 2 * id; }
// The limit is on the byte count, not on each side, and applies to maps as well as images.
constexpr uint64_t kMaxHeldBytes = uint64_t(kMaxPngSide) * kMaxPngSide * 4;

bool validImage(int id) { return id >= 0 && id < kFaceImages; }
bool validMap(int id) { return id >= 0 && id < kFaceMaps; }

}  // namespace

// ---- faceBinBase ----

faceBinBase::faceBinBase() : record_(nullptr), infoPresent_(false) {
  // A null pointer with a size word of 0 marks an absent section, and the null pointers let the
  // destructor free every slot untested.
  std::memset(header_, 0, sizeof header_);
  std::memset(images_, 0, sizeof images_);
  std::memset(maps_, 0, sizeof maps_);
  std::memset(info_, 0, sizeof info_);
}

faceBinBase::~faceBinBase() {
  std::free(record_);
  for (unsigned char* p : images_) std::free(p);
  for (unsigned char* p : maps_) std::free(p);
}

// The new copy is complete before the old record is freed, so a failed allocation loses nothing.
// At least one byte is requested because malloc(0) may return null, which would look like a
// failure. A record of size 0 is held, but getVLB reports it as absent.
int faceBinBase::setVLB(const unsigned char* record, unsigned size) {
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (!copy) return 1;
  if (size) std::memcpy(copy, record, size);
  std::free(record_);
  record_ = copy;
  header_[kRecordSizeWord] = size;
  return 0;
}

int faceBinBase::setInfo(const unsigned* words) {
  std::memcpy(info_, words, sizeof info_);
  infoPresent_ = true;
  return 0;
}

// ---- faceBinMem ----

faceBinMem::faceBinMem() {
  std::memset(imageWidth_, 0, sizeof imageWidth_);
  std::memset(imageHeight_, 0, sizeof imageHeight_);
  std::memset(mapWidth_, 0, sizeof mapWidth_);
  std::memset(mapHeight_, 0, sizeof mapHeight_);
}

faceBinMem::~faceBinMem() = default;

// Images and maps share this path. All checks and the allocation come before the slot, size word
// and dimensions change, so these always describe the same picture.
int faceBinMem::addPixels(unsigned char** slot, int sizeWord, unsigned* widthOut,
                          unsigned* heightOut, const unsigned char* pixels, unsigned width,
                          unsigned height, int bytesPerPixel) {
  // The product is taken in 64 bits: 65,536 x 65,536 x 4 would wrap to 0 in 32 bits and pass the
  // limit. Null pixels are accepted only for an empty picture.
  const uint64_t bytes = uint64_t(width) * height * unsigned(bytesPerPixel);
  if (bytes > kMaxHeldBytes || (bytes && !pixels)) return -1;
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
  if (!copy) return -1;
  if (bytes) std::memcpy(copy, pixels, bytes);
  std::free(*slot);
  *slot = copy;
  // In memory the size word counts raw pixel bytes; in a file it counts the bytes of the PNG.
  header_[sizeWord] = uint32_t(bytes);
  *widthOut = width;
  *heightOut = height;
  return 0;
}

int faceBinMem::addImage(vlTexID id, const unsigned char* pixels, unsigned width,
                         unsigned height) {
  VL_REQUIRE(validImage(id), "image id %d", id);
  // The id is tested again so that a bad one returns -1 before it can index the arrays, whatever
  // VL_REQUIRE does.
  if (!validImage(id)) return -1;
  return addPixels(&images_[id], imageSizeWord(id), &imageWidth_[id], &imageHeight_[id], pixels,
                   width, height, 4);
}

int faceBinMem::addMap(vlImageID id, const unsigned char* pixels, unsigned width,
                       unsigned height) {
  VL_REQUIRE(validMap(id), "map id %d", id);
  if (!validMap(id)) return -1;
  return addPixels(&maps_[id], mapSizeWord(id), &mapWidth_[id], &mapHeight_[id], pixels, width,
                   height, 1);
}

int faceBinMem::copyOut(const unsigned char* held, uint32_t bytes, unsigned char** out) {
  // Result 2 is kept apart from the failure -1 because encodeSections skips an absent section but
  // gives up on a failure.
  if (!held || bytes == 0) return 2;
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes));
  if (!copy) return -1;
  std::memcpy(copy, held, bytes);
  *out = copy;
  return 0;
}

int faceBinMem::getImage(vlTexID id, unsigned char** pixels, unsigned* width, unsigned* height) {
  if (!validImage(id)) return 2;
  const int result = copyOut(images_[id], header_[imageSizeWord(id)], pixels);
  // Width and height are written only along with a new buffer; otherwise the caller's values stay
  // as they were.
  if (result == 0) *width = imageWidth_[id], *height = imageHeight_[id];
  return result;
}

int faceBinMem::getMap(vlImageID id, unsigned char** pixels, unsigned* width, unsigned* height) {
  if (!validMap(id)) return 2;
  const int result = copyOut(maps_[id], header_[mapSizeWord(id)], pixels);
  if (result == 0) *width = mapWidth_[id], *height = mapHeight_[id];
  return result;
}

int faceBinMem::getVLB(unsigned char** record, unsigned* size) {
  const int result = copyOut(record_, header_[kRecordSizeWord], record);
  if (result == 0) *size = header_[kRecordSizeWord];
  return result;
}

int faceBinMem::getInfo(unsigned* words) {
  std::memcpy(words, info_, sizeof info_);
  return 0;
}

// ---- faceBin ----

faceBin::faceBin() : file_(nullptr), state_(kNone) {}

faceBin::~faceBin() { closeFile(); }

void faceBin::closeFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  state_ = kNone;
}

// The header has no word for the info block, so its place follows from the sizes alone, which
// holds only when sections lie without gaps. With a record of 1,000 bytes and one image of 5,000,
// it starts at 180 + 1,000 + 5,000 = 6,180.
uint64_t faceBin::infoPosition() const {
  uint64_t position = kFaceBinHeaderBytes + uint64_t(header_[kRecordSizeWord]);
  for (int i = 0; i < kFaceImages; ++i) position += header_[imageSizeWord(i)];
  for (int j = 0; j < kFaceMaps; ++j) position += header_[mapSizeWord(j)];
  return position;
}

// The previous file is closed and its header cleared first, so a failed open leaves an empty
// container, not the old content.
int faceBin::openFile(const char* path) {
  closeFile();
  std::memset(header_, 0, sizeof header_);
  infoPresent_ = false;
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 1;
  unsigned char raw[kFaceBinHeaderBytes];
  const int64_t fileSize = openFileSize(f);
  if (fileSize < 0 || std::fread(raw, 1, sizeof raw, f) != sizeof raw) {
    std::fclose(f);
    return 1;
  }
  // The words stay in a local array until they are checked, since readSection later takes offsets
  // and sizes from header_ without checking them.
  uint32_t header[kFaceBinHeaderWords];
  for (int k = 0; k < kFaceBinHeaderWords; ++k) header[k] = getLE32(raw + 4 * k);
  // Every section: record (words 1, 2), images, maps as (offset, size) pairs.
  SectionEntry sections[kFaceBinHeaderWords / 2];
  // 45 / 2 gives 22 pairs: the record, 18 images and 3 maps. Pair 0 is words 1 and 2, pair 1 is
  // image 0 in words 3 and 4, and pair 19 is map 0 in words 39 and 40.
  for (int k = 0; k < kFaceBinHeaderWords / 2; ++k) sections[k] = {header[1 + 2 * k], header[2 + 2 * k]};
  const bool ok = header[0] == kFaceBinMagic &&
                  !checkSections(sections, kFaceBinHeaderWords / 2, kFaceBinHeaderBytes,
                                 uint64_t(fileSize), kMaxFaceBinSection, false);
  if (!ok) {
    std::fclose(f);
    std::memset(header_, 0, sizeof header_);
    return 1;
  }
  std::memcpy(header_, header, sizeof header_);
  file_ = f;
  state_ = kReading;
  // This must follow the copy into header_, which infoPosition reads. A file too short for the
  // block still opens, only without info.
  infoPresent_ = infoPosition() + kInfoBytes <= uint64_t(fileSize);
  return 0;
}

int faceBin::readSection(int offsetWord, unsigned char** bytes, uint32_t* size) {
  const uint32_t n = header_[offsetWord + 1];
  unsigned char* buffer = readFileSection(file_, header_[offsetWord], n, 0);
  if (!buffer) return 1;
  *bytes = buffer;
  *size = n;
  return 0;
}

int faceBin::decodeSection(int offsetWord, int channels, unsigned char** pixels, unsigned* width,
                           unsigned* height) {
  unsigned char* png = nullptr;
  uint32_t size = 0;
  if (readSection(offsetWord, &png, &size)) return 1;
  // The PNG bytes are freed whatever the decoder says, and its result code goes to the caller
  // unchanged.
  const unsigned result = decodePngBottomUp(png, size, channels, pixels, width, height);
  std::free(png);
  return int(result);
}

int faceBin::addImage(vlTexID, const unsigned char*, unsigned, unsigned) { return -1; }
int faceBin::addMap(vlImageID, const unsigned char*, unsigned, unsigned) { return -1; }

int faceBin::getImage(vlTexID id, unsigned char** pixels, unsigned* width, unsigned* height) {
  if (!validImage(id)) return 1;
  return decodeSection(imageOffsetWord(id), kPngRgba, pixels, width, height);
}

int faceBin::getMap(vlImageID id, unsigned char** pixels, unsigned* width, unsigned* height) {
  if (!validMap(id)) return 1;
  return decodeSection(mapOffsetWord(id), kPngGrey, pixels, width, height);
}

int faceBin::getVLB(unsigned char** record, unsigned* size) {
  uint32_t n = 0;
  if (readSection(kRecordOffsetWord, record, &n)) return 1;
  *size = n;
  return 0;
}

int faceBin::getInfo(unsigned* words) {
  unsigned char raw[kInfoBytes];
  const uint64_t position = infoPosition();
  // fseek takes a long, which has 32 bits on some platforms, so positions beyond its largest value
  // are refused before the cast.
  if (!file_ || position > uint64_t(0x7FFFFFFF) ||
      std::fseek(file_, long(position), SEEK_SET) != 0 ||
      std::fread(raw, 1, sizeof raw, file_) != sizeof raw)
    return 1;
  for (int k = 0; k < kInfoWords; ++k) words[k] = getLE32(raw + 4 * k);
  return 0;
}

// ---- writer ----

namespace {

// Owns its bytes, so every early return in the writer frees what was encoded so far. The bytes
// must come from malloc, and a Section must not be copied, or both copies would free them.
struct Section {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  ~Section() { std::free(bytes); }
};

// The container's sections in file order: record, images, maps.
bool encodeSections(faceBinBase& c, Section* record, Section* images, Section* maps) {
  unsigned size = 0;
  const int got = c.getVLB(&record->bytes, &size);
  // A container without a record is still written; the section then stays null with size 0.
  if (got != 0 && got != 2) return false;
  if (got == 0) record->size = size;
  // Pass 0 handles the images and pass 1 the maps; they differ only in getter, channel count and
  // target array.
  for (int pass = 0; pass < 2; ++pass) {
    const int count = pass == 0 ? kFaceImages : kFaceMaps;
    for (int id = 0; id < count; ++id) {
      unsigned char* pixels = nullptr;
      unsigned w = 0, h = 0;
      const int r = pass == 0 ? c.getImage(id, &pixels, &w, &h) : c.getMap(id, &pixels, &w, &h);
      if (r == 2) continue;
      if (r != 0) return false;
      Section& s = pass == 0 ? images[id] : maps[id];
      const unsigned code =
          encodePngBottomUp(pixels, w, h, pass == 0 ? kPngRgba : kPngGrey, &s.bytes, &s.size);
      // The raw pixels are freed before the code is tested, so an encoder failure does not leak
      // them.
      std::free(pixels);
      if (code) return false;
    }
  }
  return true;
}

}  // namespace

// All sections are encoded in memory first, because the header at the front needs every PNG's
// size. The file is touched only in the last step.
int writeFaceBinFile(const char* path, faceBinBase& container) {
  Section record, images[kFaceImages], maps[kFaceMaps];
  if (!path || !encodeSections(container, &record, images, maps)) return 0;
  unsigned char header[kFaceBinHeaderBytes] = {};
  putLE32(header, kFaceBinMagic);
  uint64_t position = kFaceBinHeaderBytes;
  // An empty section keeps offset and size 0 and takes no room. With a record of 1,000 bytes and
  // no image 0, image 1 is placed at 180 + 1,000 = 1,180.
  auto place = [&](int offsetWord, const Section& s) {
    if (s.size == 0) return;
    putLE32(header + 4 * offsetWord, uint32_t(position));
    putLE32(header + 4 * (offsetWord + 1), uint32_t(s.size));
    position += s.size;
  };
  place(kRecordOffsetWord, record);
  for (int i = 0; i < kFaceImages; ++i) place(imageOffsetWord(i), images[i]);
  for (int j = 0; j < kFaceMaps; ++j) place(mapOffsetWord(j), maps[j]);
  // place cuts offsets to 32 bits, so a total that does not fit is refused here before anything is
  // written. Room for the info block is counted even when there is none.
  if (position + kInfoBytes > 0xFFFFFFFFull) return 0;

  unsigned char info[kInfoBytes];
  unsigned words[kInfoWords];
  const bool withInfo = container.hasInfo() && container.getInfo(words) == 0;
  if (withInfo)
    for (int k = 0; k < kInfoWords; ++k) putLE32(info + 4 * k, words[k]);

  // Room for the header, the record, 18 images, 3 maps and the info block: 24 spans. They must be
  // filled in the order of the place calls above, or the offsets in the header would point at the
  // wrong sections.
  ByteSpan spans[2 + kFaceImages + kFaceMaps + 1];
  int n = 0;
  spans[n++] = {header, sizeof header};
  spans[n++] = {record.bytes, record.size};
  for (int i = 0; i < kFaceImages; ++i) spans[n++] = {images[i].bytes, images[i].size};
  for (int j = 0; j < kFaceMaps; ++j) spans[n++] = {maps[j].bytes, maps[j].size};
  if (withInfo) spans[n++] = {info, sizeof info};
  const bool ok = writeFileAtomically(path, spans, n);
  return ok ? 1 : 0;
}

}  // namespace velmora
