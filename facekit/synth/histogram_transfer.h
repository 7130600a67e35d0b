// Histogram transfer: the grey-level histogram ((r + g + b) / 3) of one pixel
// set is matched to another's through a 256-entry level table.
#pragma once

#include <cstdint>

namespace velmora {

struct HGTransform_t {
  int histogram1[256];
  int count1;
  int histogram2[256];
  int count2;
  int table[256];
};

// Selectors of HGTGetRGB.
enum { kHgtTarget = 0, kHgtSource = 1 };

// requires: rgb holds n >= 0 pixels of 3 bytes; which is kHgtSource (fills
//           histogram 1 and count 1) or kHgtTarget (histogram 2, count 2).
//           Any other selector is a programming error: the message
//           "HGT_TARGET:%d is unknown.\n" goes to standard output and the
//           process ends with exit code -1.
void HGTGetRGB(HGTransform_t* h, int n, const uint8_t* rgb, int which);

// ensures: 1 and the table built from the two cumulative distributions
//          (entries 0..255, or 256 past the last match); 0 (table
//          unchanged) when either count is 0.
int HGTCompTable(HGTransform_t* h);

// requires: the table built; rgb holds n pixels of 3 (RGB) or 4 (RGBA) bytes.
// ensures:  with m = (r + g + b) / 3, every colour channel := min(255,
//           int(channel x table[m] / m)); pixels with m = 0 and alpha are kept.
void HGTApplyRGB(const HGTransform_t* h, int n, uint8_t* rgb);
void HGTApplyRGBA(const HGTransform_t* h, int n, uint8_t* rgba);

}  // namespace velmora
