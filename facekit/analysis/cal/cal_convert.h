// Halving, grey conversion and level operations of the cal_ image library.
// Grey images are one byte a pixel, packed images one word a pixel whose
// four bytes are independent channels (byte 0 the lowest-order byte).
#pragma once

#include <cstdint>

// requires: src holds side * side bytes, dst (side / 2)^2; no overlap.
// ensures:  dst pixel = (a + b + c + d) >> 2 of its 2x2 block.
void cal_halfImage(const unsigned char* src, unsigned char* dst, int side);
void SrkImgScl8(const unsigned char* src, unsigned char* dst, int side);

// requires: n >= 0; src holds side * side bytes, dst (side >> n)^2.
// ensures:  dst = src halved n times (n = 0 copies); 0 on success, -1 when
//           the work buffers cannot be allocated (dst then unchanged).
int SrkImgScl82(int n, const unsigned char* src, unsigned char* dst, int side);

// requires: src holds width * height * 3 bytes, dst (width / 2) * (height / 2) * 3;
//           dst may equal src (the result is written behind the read position).
// ensures:  each channel the 2x2 mean >> 2; an odd last column or row dropped.
void cal_halfImage3(const unsigned char* src, unsigned char* dst, int width, int height);

// requires: src holds side * side words, dst (side / 2)^2; no overlap.
// ensures:  each byte of a dst word the 2x2 mean >> 2 of that byte.
void cal_halfImage_ui(const uint32_t* src, uint32_t* dst, int side);

// requires: src holds count words, dst count bytes.
// ensures:  dst = (77 byte0 + 151 byte1 + 28 byte2) >> 8.
void cal_img_ui2y(const uint32_t* src, unsigned char* dst, int count);

// requires: a holds count ints.   ensures: every element = value.
void cal_cleari(int value, int* a, int count);

// requires: src and dst hold count bytes.   ensures: dst = max(src, dst).
void cal_merge_image(const unsigned char* src, unsigned char* dst, int count);

// requires: img holds count bytes.
// ensures:  stretched in place to min 0 and max 255; one value becomes all 0.
void NrmImg8(unsigned char* img, int count);

// requires: img holds count bytes, level 0..255.
// ensures:  v' = clamp(int((v - level) * 255 / (255 - level)), 0, 255); level 255
//           leaves the image unchanged.
void cal_levelcut_image(int level, unsigned char* img, int count);

// requires: values (sorted descending) and ids hold capacity elements.
// ensures:  x with its id inserted before the first smaller value, the last
//           entry dropped; nothing changes when no stored value is smaller.
void cal_get_max(int capacity, float* values, float x, int* ids, int id);
