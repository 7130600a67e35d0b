// Halving, grey conversion and level operations. All averages truncate.
#include "facekit/analysis/cal/cal_convert.h"

#include <cstdlib>
#include <cstring>

#include "facekit/contract.h"

// Reduces images by averaging 2 x 2 blocks, turns packed colour into grey and adjusts the levels
// of grey images, all with integer arithmetic that rounds down. The halving routines differ in
// pixel layout, and SrkImgScl82 repeats the grey one between two work buffers. Nothing is kept
// between calls, and apart from those work buffers the memory belongs to the caller. The level
// operations work in place.
void cal_halfImage(const unsigned char* src, unsigned char* dst, int side) {
  VL_REQUIRE(src && dst && src != dst && side >= 0, "src %p dst %p side %d", (const void*)src,
             (void*)dst, side);
  const int half = side / 2;
  for (int y = 0; y < half; ++y) {
    const unsigned char* r0 = src + static_cast<long>(2 * y) * side;
    const unsigned char* r1 = r0 + side;
    for (int x = 0; x < half; ++x) {
      dst[static_cast<long>(y) * half + x] =
          static_cast<unsigned char>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1]) >> 2);
    }
  }
}

void SrkImgScl8(const unsigned char* src, unsigned char* dst, int side) { cal_halfImage(src, dst, side); }

int SrkImgScl82(int n, const unsigned char* src, unsigned char* dst, int side) {
  VL_REQUIRE(src && dst && n >= 0 && side >= 0, "src %p dst %p n %d side %d", (const void*)src,
             (void*)dst, n, side);
  const size_t bytes = static_cast<size_t>(side) * static_cast<size_t>(side);
  if (n == 0) {
    // memmove, unlike memcpy, also copes with src and dst overlapping.
    std::memmove(dst, src, bytes);
    return 0;
  }
  // malloc(0) may return null, so an empty image asks for one byte to keep it from being taken for
  // a failed allocation.
  unsigned char* a = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
  unsigned char* b = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
  if (!a || !b) {
    std::free(a);
    std::free(b);
    return -1;
  }
  std::memcpy(a, src, bytes);
  int s = side;
  // The swap leaves the newest image in a after each pass. Side 128 with n = 2 goes 128, 64, 32,
  // and 32 * 32 bytes are then copied to dst.
  for (int i = 0; i < n; ++i) {
    SrkImgScl8(a, b, s);
    s /= 2;
    unsigned char* t = a;
    a = b;
    b = t;
  }
  std::memcpy(dst, a, static_cast<size_t>(s) * static_cast<size_t>(s));
  std::free(a);
  std::free(b);
  return 0;
}

void cal_halfImage3(const unsigned char* src, unsigned char* dst, int width, int height) {
  VL_REQUIRE(src && dst && width >= 0 && height >= 0, "src %p dst %p size %dx%d", (const void*)src,
             (void*)dst, width, height);
  const int hw = width / 2, hh = height / 2;
  for (int y = 0; y < hh; ++y) {
    const unsigned char* r0 = src + static_cast<long>(2 * y) * width * 3;
    const unsigned char* r1 = r0 + static_cast<long>(width) * 3;
    unsigned char* out = dst + static_cast<long>(y) * hw * 3;
    for (int x = 0; x < hw; ++x) {
      for (int c = 0; c < 3; ++c) {
        // All four samples of a channel are read before its result is stored, and the write
        // position never passes the read position. At x = 0 in the first row the store only
        // replaces the byte of the channel just finished, which is why dst may equal src.
        const int a = r0[6 * x + c], b = r0[6 * x + 3 + c], d = r1[6 * x + c], e = r1[6 * x + 3 + c];
        out[3 * x + c] = static_cast<unsigned char>((a + b + d + e) >> 2);
      }
    }
  }
}

void cal_halfImage_ui(const uint32_t* src, uint32_t* dst, int side) {
  VL_REQUIRE(src && dst && src != dst && side >= 0, "src %p dst %p side %d", (const void*)src,
             (void*)dst, side);
  const int half = side / 2;
  for (int y = 0; y < half; ++y) {
    const uint32_t* r0 = src + static_cast<long>(2 * y) * side;
    const uint32_t* r1 = r0 + side;
    for (int x = 0; x < half; ++x) {
      uint32_t word = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // Each byte is summed on its own: four bytes add up to at most 1020, and 1020 >> 2 is 255,
        // so no channel carries into the next.
        const uint32_t sum = ((r0[2 * x] >> shift) & 255) + ((r0[2 * x + 1] >> shift) & 255) +
                             ((r1[2 * x] >> shift) & 255) + ((r1[2 * x + 1] >> shift) & 255);
        word |= (sum >> 2) << shift;
      }
      dst[static_cast<long>(y) * half + x] = word;
    }
  }
}

void cal_img_ui2y(const uint32_t* src, unsigned char* dst, int count) {
  VL_REQUIRE(src && dst && count >= 0, "src %p dst %p count %d", (const void*)src, (void*)dst, count);
  for (int i = 0; i < count; ++i) {
    const uint32_t p = src[i];
    // The weights add up to 256, so equal channels keep their value: three bytes of 255 give 255,
    // while byte 0 alone at 255 gives 19635 >> 8 = 76.
    dst[i] = static_cast<unsigned char>((77 * (p & 255) + 151 * ((p >> 8) & 255) + 28 * ((p >> 16) & 255)) >> 8);
  }
}

void cal_cleari(int value, int* a, int count) {
  VL_REQUIRE(a || count == 0, "a %p count %d", (void*)a, count);
  for (int i = 0; i < count; ++i) a[i] = value;
}

void cal_merge_image(const unsigned char* src, unsigned char* dst, int count) {
  VL_REQUIRE((src && dst) || count == 0, "src %p dst %p count %d", (const void*)src, (void*)dst, count);
  for (int i = 0; i < count; ++i) {
    if (src[i] > dst[i]) dst[i] = src[i];
  }
}

void NrmImg8(unsigned char* img, int count) {
  VL_REQUIRE(img || count == 0, "img %p count %d", (void*)img, count);
  if (count <= 0) return;
  int lo = 255, hi = 0;
  for (int i = 0; i < count; ++i) {
    if (img[i] < lo) lo = img[i];
    if (img[i] > hi) hi = img[i];
  }
  // A flat image has no range to stretch and would divide by zero below.
  if (hi == lo) {
    std::memset(img, 0, static_cast<size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) {
    // With lo = 50 and hi = 150, a pixel of 75 becomes 25 * 255 / 100 = 63.
    int v = (img[i] - lo) * 255 / (hi - lo);
    img[i] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

void cal_levelcut_image(int level, unsigned char* img, int count) {
  VL_REQUIRE((img || count == 0) && level >= 0 && level <= 255, "img %p count %d level %d", (void*)img,
             count, level);
  // Level 255 would make the divisor below zero.
  if (level >= 255) return;
  for (int i = 0; i < count; ++i) {
    // Level 55 turns 155 into 100 * 255 / 200 = 127, while 40 goes negative and is clamped to 0.
    const int v = (img[i] - level) * 255 / (255 - level);
    img[i] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

void cal_get_max(int capacity, float* values, float x, int* ids, int id) {
  VL_REQUIRE(values && ids && capacity >= 0, "values %p ids %p capacity %d", (void*)values, (void*)ids,
             capacity);
  // The list is kept in descending order: a value not above the last one
  // has no place in it (the scan below would run to the end).
  if (capacity == 0 || !(values[capacity - 1] < x)) return;
  // Equal values are passed over, so a newcomer goes after its ties: 7 put into {9, 7, 4} takes
  // the third place, giving {9, 7, 7} and dropping 4.
  int at = 0;
  while (at < capacity && !(values[at] < x)) ++at;
  if (at == capacity) return;
  // Shifts from the end backwards so that no entry is overwritten before it has moved, with ids
  // kept in step with values.
  for (int i = capacity - 1; i > at; --i) {
    values[i] = values[i - 1];
    ids[i] = ids[i - 1];
  }
  values[at] = x;
  ids[at] = id;
}
