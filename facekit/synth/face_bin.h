// The face model container: the model record (model_record.h), up to 18
// face images (vlTexID 0-17, 8-bit RGBA), up to 3 grey maps (vlImageID 0-2)
// and an optional block of 32 info words. faceBinMem holds everything in
// memory as raw pixels; faceBin reads the same content from a file with
// PNG-coded images; writeFaceBinFile writes that file.
//
// Pixels in memory keep row 0 at the bottom of the picture; the PNGs in the
// file follow the row-order rule of png_rows.h (first PNG row = top).
//
// File layout (every field a little-endian unsigned 32-bit word; header 45
// words = 180 bytes):
//   word 0            magic 0x5218
//   word 1, 2         model record offset (absolute) and size
//   word 3 + 2i, 4 + 2i   image i offset and size, i = 0..17; size 0 = none
//   word 39 + 2j, 40 + 2j map j offset and size, j = 0..2; size 0 = none
// Sections follow the header without gaps: the record (raw bytes), images 0
// to 17 (RGBA PNG), maps 0 to 2 (grey PNG), then the optional 128-byte info
// block at 180 + the record size + the sum of the image and map sizes.
#pragma once

#include <cstdint>
#include <cstdio>

namespace velmora {

using vlTexID = int;
using vlImageID = int;

constexpr int kFaceImages = 18;
constexpr int kFaceMaps = 3;
constexpr int kInfoWords = 32;
constexpr uint32_t kFaceBinMagic = 0x5218;
constexpr int kFaceBinHeaderWords = 45;
constexpr int kFaceBinHeaderBytes = 4 * kFaceBinHeaderWords;
constexpr int kInfoBytes = 4 * kInfoWords;
// Info word 0, bit 0: eye mode.
constexpr unsigned kInfoEyeMode = 1u;

// Largest section the reader allocates for (a PNG of a 4096 x 4096 RGBA
// picture stays far below it).
constexpr uint64_t kMaxFaceBinSection = uint64_t(96) << 20;

class faceBinBase {
 public:
  faceBinBase();
  virtual ~faceBinBase();
  faceBinBase(const faceBinBase&) = delete;
  faceBinBase& operator=(const faceBinBase&) = delete;

  virtual int addImage(vlTexID id, const unsigned char* pixels, unsigned width,
                       unsigned height) = 0;
  virtual int addMap(vlImageID id, const unsigned char* pixels, unsigned width,
                     unsigned height) = 0;
  // ensures: 0 and the held record := a copy of size bytes; 1 when the copy
  //          cannot be allocated (the old record kept).
  virtual int setVLB(const unsigned char* record, unsigned size);
  virtual int getImage(vlTexID id, unsigned char** pixels, unsigned* width, unsigned* height) = 0;
  virtual int getMap(vlImageID id, unsigned char** pixels, unsigned* width, unsigned* height) = 0;
  virtual int getVLB(unsigned char** record, unsigned* size) = 0;
  // requires: words holds kInfoWords.  ensures: copied, info present; 0.
  virtual int setInfo(const unsigned* words);
  virtual int getInfo(unsigned* words) = 0;

  // True once setInfo ran (faceBinMem) or the file holds an info block (faceBin).
  bool hasInfo() const { return infoPresent_; }
  // Word k (0..44) of the header copy: offsets (files only) and sizes.
  uint32_t headerWord(int k) const { return k >= 0 && k < kFaceBinHeaderWords ? header_[k] : 0; }

 protected:
  static int imageSizeWord(int id) { return 4 + 2 * id; }
  static int mapSizeWord(int id) { return 40 + 2 * id; }

  uint32_t header_[kFaceBinHeaderWords];
  unsigned char* record_;
  unsigned char* images_[kFaceImages];
  unsigned char* maps_[kFaceMaps];
  bool infoPresent_;
  unsigned info_[kInfoWords];
};

// Everything in memory: images raw RGBA, maps raw grey, rows bottom-up.
class faceBinMem : public faceBinBase {
 public:
  faceBinMem();
  ~faceBinMem() override;

  // ensures: 0 and image id := a copy of width x height x 4 bytes with its
  //          size; -1 when the id is out of range, the size too large or the
  //          copy cannot be allocated (the old image kept).
  int addImage(vlTexID id, const unsigned char* pixels, unsigned width, unsigned height) override;
  // As addImage with width x height bytes.
  int addMap(vlImageID id, const unsigned char* pixels, unsigned width, unsigned height) override;
  // ensures: 0 with a new malloc'd copy (the caller frees it) and its size;
  //          2 when absent or of size 0; -1 when the copy cannot be allocated.
  int getImage(vlTexID id, unsigned char** pixels, unsigned* width, unsigned* height) override;
  int getMap(vlImageID id, unsigned char** pixels, unsigned* width, unsigned* height) override;
  int getVLB(unsigned char** record, unsigned* size) override;
  // ensures: the 32 info words (zeros when none was set); 0.
  int getInfo(unsigned* words) override;

 private:
  int addPixels(unsigned char** slot, int sizeWord, unsigned* widthOut, unsigned* heightOut,
                const unsigned char* pixels, unsigned width, unsigned height, int bytesPerPixel);
  int copyOut(const unsigned char* held, uint32_t bytes, unsigned char** out);

  unsigned imageWidth_[kFaceImages], imageHeight_[kFaceImages];
  unsigned mapWidth_[kFaceMaps], mapHeight_[kFaceMaps];
};

// The container read from a file. Only reading is supported.
class faceBin : public faceBinBase {
 public:
  enum State { kNone = 0, kReading = 1, kWriting = 2, kEditing = 3 };

  faceBin();
  ~faceBin() override;

  // ensures: 0 with state kReading when the 180-byte header was read whole,
  //          its magic is 0x5218 and every section lies inside the file
  //          within kMaxFaceBinSection; otherwise the file is closed and 1
  //          is returned.
  int openFile(const char* path);
  int state() const { return state_; }

  // Not supported on a file opened for reading: -1.
  int addImage(vlTexID id, const unsigned char* pixels, unsigned width, unsigned height) override;
  int addMap(vlImageID id, const unsigned char* pixels, unsigned width, unsigned height) override;
  // ensures: the PNG decoded to RGBA (maps: grey), rows bottom-up, into a new
  //          malloc'd buffer; the decoder's result (0 success). 1 when the
  //          section is empty or cannot be read.
  int getImage(vlTexID id, unsigned char** pixels, unsigned* width, unsigned* height) override;
  int getMap(vlImageID id, unsigned char** pixels, unsigned* width, unsigned* height) override;
  // ensures: 0 with a new malloc'd copy of the record; 1 when empty or unreadable.
  int getVLB(unsigned char** record, unsigned* size) override;
  // ensures: 0 with the 32 info words read at the computed position; 1 when
  //          that block cannot be read.
  int getInfo(unsigned* words) override;

 private:
  void closeFile();
  int readSection(int offsetWord, unsigned char** bytes, uint32_t* size);
  int decodeSection(int offsetWord, int channels, unsigned char** pixels, unsigned* width,
                    unsigned* height);
  uint64_t infoPosition() const;

  std::FILE* file_;
  int state_;
};

// requires: container readable through its getters.
// ensures:  1 and path := the container file (record, images as RGBA PNG,
//           maps as grey PNG, the info block when present), written through
//           a temporary file so a failure leaves no partial file; 0 when a
//           getter, the encoder or the file fails.
int writeFaceBinFile(const char* path, faceBinBase& container);

}  // namespace velmora
