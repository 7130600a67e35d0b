// The template container ("face.mko"): one file per character template
// holding its feature text (MFT, mft_text.h) and up to 12 PNG images.
//
// Layout (every field a little-endian unsigned 32-bit word; header 108
// bytes = 27 words):
//   word 0              magic 0x4D4B4F56 (the bytes "VOKM")
//   word 1, 2           MFT offset (absolute) and size in bytes
//   word 3 + 2i, 4 + 2i image i offset (absolute) and size, i = 0..11;
//                       size 0 = no image
// The writer puts the MFT straight after the header (offset 108) and the
// images after it in slot order without gaps. The reader accepts gaps but
// refuses sections that lie before the header's end or past the file's end,
// exceed kMaxTemplateSection, or overlap or leave the order MFT, image 0,
// ..., image 11.
//
// Images are RGB (3 bytes a pixel) and follow the row-order rule of
// png_rows.h: in memory row 0 is the bottom of the picture, in the PNG the
// first row is the top. Slots used by the make-over:
//   0 planes image: red = depth, green = torso factor, blue = face mask
//   1 template picture
//   2 blend mask: red 0 = take the face, 255 = keep the template
//   3 sampling mask: red above 4 template skin, green above 4 face skin
#pragma once

#include <cstdint>
#include <cstdio>

namespace velmora {

constexpr uint32_t kTemplateMagic = 0x4D4B4F56;
constexpr int kTemplateImages = 12;
constexpr int kTemplateHeaderWords = 3 + 2 * kTemplateImages;
constexpr int kTemplateHeaderBytes = 4 * kTemplateHeaderWords;
static_assert(kTemplateHeaderBytes == 108, "the template header is 108 bytes");

// Slots of the make-over's images.
enum TemplateSlot {
  kTemplatePlanes = 0,
  kTemplatePicture = 1,
  kTemplateBlendMask = 2,
  kTemplateSampleMask = 3,
};

// Largest section the reader accepts (a PNG of a 4096 x 4096 RGB picture
// stays far below it) and largest feature text.
constexpr uint64_t kMaxTemplateSection = uint64_t(64) << 20;
constexpr uint32_t kMaxTemplateMftBytes = uint32_t(1) << 20;

// Reader of one container file.
class mkovrData {
 public:
  mkovrData();
  ~mkovrData();
  mkovrData(const mkovrData&) = delete;
  mkovrData& operator=(const mkovrData&) = delete;

  // ensures: 0 with state 1 when the file opened, its 108-byte header was
  //          read whole, the magic holds and every section passes the
  //          checks above; 1 otherwise (the file closed again, the reason
  //          on the error stream).
  int openFile(const char* path);
  void closeFile();
  int state() const { return state_; }

  // ensures: 0 with *data := a new malloc'd RGB buffer (rows bottom-up) of
  //          *w x *h pixels; 1 when the slot is out of range or empty, the
  //          section cannot be read or is not a PNG (outputs untouched).
  int getImage(int id, unsigned char** data, unsigned* w, unsigned* h);

  // ensures: 0 with *data := a new malloc'd copy of the MFT's *size bytes
  //          followed by one terminating zero (not counted in *size); 1
  //          when empty or unreadable (outputs untouched).
  int getMFT(unsigned char** data, unsigned* size);

  // Word k (0..26) of the header; 0 before a successful openFile.
  uint32_t headerWord(int k) const {
    return k >= 0 && k < kTemplateHeaderWords ? header_[k] : 0;
  }

 private:
  int readSection(int offsetWord, unsigned char** bytes, uint32_t* size, uint32_t extra);

  std::FILE* file_;
  int state_;
  uint32_t header_[kTemplateHeaderWords];
};

// What the writer stores: the MFT text and the images as RGB pixels, rows
// bottom-up. A slot with null pixels is left empty.
struct TemplateImage {
  const unsigned char* rgb;
  unsigned width;
  unsigned height;
};
struct TemplateContent {
  const char* mft;
  uint32_t mftSize;
  TemplateImage images[kTemplateImages];
};

// requires: content.mft holds mftSize bytes (1..kMaxTemplateMftBytes);
//           every image with pixels holds width x height x 3 bytes, sides
//           1..kMaxPngSide.
// ensures:  1 and path := the container (MFT at 108, images in slot order),
//           written through a temporary file renamed into place, so a
//           failure leaves no partial file; 0 (nothing at path changed)
//           when refused, the encoder fails or the file cannot be written.
int writeTemplateContainer(const char* path, const TemplateContent& content);

}  // namespace velmora
