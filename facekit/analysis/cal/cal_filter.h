// Smoothing, box filtering and one-step morphology on grey images. Members
// with a work buffer leave the image unchanged when it cannot be allocated.
#pragma once

// ensures: 0 for t < 0, 1 for t > 1, else 0.5 + 0.5 sin((180 t - 90) pi / 180).
float caltime(float t);

// requires: img width * height bytes, radius 0..63.
// ensures:  smoothed in place by the separable caltime kernel, visiting only
//           the neighbourhood of non-zero content; radius 0 is the identity.
void cal_lpf(int radius, unsigned char* img, int width, int height);

// requires: as cal_lpf; copy holds width * height bytes, not overlapping img.
// ensures:  copy = img as it was, then img filtered as by cal_lpf.
void cal_lpf2(int radius, unsigned char* img, unsigned char* copy, int width, int height);

// requires: src and dst width * height bytes, not overlapping; radius >= 0.
// ensures:  dst = mean over the (2r + 1)^2 window clipped to the image,
//           truncated, at most 255; the cost does not grow with the radius.
void simple_filter2(const unsigned char* src, unsigned char* dst, int radius, int width, int height);

// requires: src and dst width * height bytes; radius >= 0.
// ensures:  dst = max(0, src - simple_filter2(src, radius)).
void makeFlat10(const unsigned char* src, unsigned char* dst, int width, int height, int radius);

// requires: img width * height bytes.
// ensures:  one erosion step: an interior non-zero pixel with a zero
//           4-neighbour becomes 0; border rows and columns unchanged.
void cal_shrink(unsigned char* img, int width, int height);

// requires: img width * height bytes.
// ensures:  one dilation step of 255: an interior pixel not 255 with a 255
//           4-neighbour becomes 255; border rows and columns unchanged.
void cal_dilate_ff(unsigned char* img, int width, int height);
