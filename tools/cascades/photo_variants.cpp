/*
 * Supplies the validation sweep's variants, their printable labels and the pixel changes
 * themselves. applyVariant works in place on packed colour words: light and noise come first, then
 * the JPEG round trip, so compression acts on the already changed picture. Roll and scale pass
 * through it without effect, as it reads neither field. Noise depends only on the seed and the
 * pixel order, so a repeated call on the same input draws the same values.
 */
#include "tools/cascades/photo_variants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "facekit/finder/st_image.h"

namespace cascades {

std::vector<Variant> robustnessSweep() {
  std::vector<Variant> sweep;
  sweep.push_back(Variant{"none"});
  for (int r = -20; r <= 20; r += 5) {
    if (r != 0) sweep.push_back(Variant{"roll", float(r)});
  }
  // Counting in whole tenths lets the neutral 1.0 be skipped by an exact test: s = 6 gives 0.6 and
  // s = 14 gives 1.4.
  for (int s = 6; s <= 14; ++s) {
    if (s != 10) sweep.push_back(Variant{"scale", 0.0f, 0.1f * float(s)});
  }
  // These initialisers fill Variant by position (group, roll, scale, noise, gain, contrast), so
  // reordering its fields would change the sweep.
  for (float sigma : {5.0f, 10.0f, 15.0f}) sweep.push_back(Variant{"noise", 0.0f, 1.0f, sigma});
  for (float g : {0.7f, 1.3f}) sweep.push_back(Variant{"light", 0.0f, 1.0f, 0.0f, g});
  for (float c : {0.7f, 1.3f}) sweep.push_back(Variant{"light", 0.0f, 1.0f, 0.0f, 1.0f, c});
  Variant jpeg{"jpeg"};
  jpeg.jpegQuality = 30;
  sweep.push_back(jpeg);
  return sweep;
}

void variantLabel(const Variant& v, char* out, int size) {
  const std::string g = v.group;
  if (g == "roll") {
    std::snprintf(out, size_t(size), "roll %+.0f", double(v.roll));
  } else if (g == "scale") {
    std::snprintf(out, size_t(size), "scale %.1f", double(v.scale));
  } else if (g == "noise") {
    std::snprintf(out, size_t(size), "noise sigma %.0f", double(v.noise));
  } else if (g == "light" && v.gain != 1.0f) {
    // A light variant with both gain and contrast changed is labelled by its brightness alone;
    // gain 0.7 prints as -30 %.
    std::snprintf(out, size_t(size), "brightness %+.0f %%", double(100.0f * (v.gain - 1.0f)));
  } else if (g == "light") {
    std::snprintf(out, size_t(size), "contrast %+.0f %%", double(100.0f * (v.contrast - 1.0f)));
  } else if (g == "jpeg") {
    std::snprintf(out, size_t(size), "JPEG quality %d", v.jpegQuality);
  } else {
    std::snprintf(out, size_t(size), "unchanged");
  }
}

namespace {

// The words through a JPEG encoder and decoder in memory.
bool jpegRoundTrip(int quality, int width, int height, std::vector<int>* words) {
  std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < words->size(); ++i) {
    int c[3];
    velmora::getrgb((*words)[i], c);
    for (int k = 0; k < 3; ++k) rgb[3 * i + size_t(k)] = static_cast<unsigned char>(c[k]);
  }
  jpeg_compress_struct enc{};
  jpeg_error_mgr err{};
  enc.err = jpeg_std_error(&err);
  jpeg_create_compress(&enc);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // With buf null and size 0 the library allocates the output itself. The decoder below reads from
  // that buffer, so it is freed only after the decoder is destroyed.
  jpeg_mem_dest(&enc, &buf, &size);
  enc.image_width = JDIMENSION(width);
  enc.image_height = JDIMENSION(height);
  enc.input_components = 3;
  enc.in_color_space = JCS_RGB;
  jpeg_set_defaults(&enc);
  jpeg_set_quality(&enc, quality, TRUE);
  jpeg_start_compress(&enc, TRUE);
  while (enc.next_scanline < enc.image_height) {
    JSAMPROW row = rgb.data() + size_t(enc.next_scanline) * size_t(width) * 3;
    jpeg_write_scanlines(&enc, &row, 1);
  }
  jpeg_finish_compress(&enc);
  jpeg_destroy_compress(&enc);

  jpeg_decompress_struct dec{};
  dec.err = jpeg_std_error(&err);
  jpeg_create_decompress(&dec);
  jpeg_mem_src(&dec, buf, size);
  bool ok = jpeg_read_header(&dec, TRUE) == JPEG_HEADER_OK;
  if (ok) {
    dec.out_color_space = JCS_RGB;
    jpeg_start_decompress(&dec);
    // The decoded rows go back into rgb, so size and channel count must match its allocation
    // before a row is written.
    ok = int(dec.output_width) == width && int(dec.output_height) == height && dec.output_components == 3;
    while (ok && dec.output_scanline < dec.output_height) {
      JSAMPROW row = rgb.data() + size_t(dec.output_scanline) * size_t(width) * 3;
      jpeg_read_scanlines(&dec, &row, 1);
    }
    if (ok) jpeg_finish_decompress(&dec);
  }
  jpeg_destroy_decompress(&dec);
  std::free(buf);
  if (!ok) return false;
  for (size_t i = 0; i < words->size(); ++i) {
    const int c[3] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    (*words)[i] = velmora::setrgb(c);
  }
  return true;
}

}  // namespace

bool applyVariant(const Variant& v, uint32_t seed, int width, int height, std::vector<int>* words) {
  if (v.gain != 1.0f || v.contrast != 1.0f || v.noise > 0.0f) {
    std::mt19937 rng(seed);
    // The distribution needs a positive sigma; the 1.0 used when noise is 0 is never drawn from.
    std::normal_distribution<float> gauss(0.0f, v.noise > 0.0f ? v.noise : 1.0f);
    for (int& w : *words) {
      int c[3];
      velmora::getrgb(w, c);
      // One draw per pixel is shared by its three channels, which keeps the noise grey.
      const float n = v.noise > 0.0f ? gauss(rng) : 0.0f;
      for (int& x : c) {
        // Clamping waits for the final value. With contrast 0.7 alone, 200 becomes 128 + 72 * 0.7
        // = 178.4 and is stored as 178; with gain 1.3 alone it reaches 260 and is cut to 255.
        const float y = 128.0f + (float(x) * v.gain - 128.0f) * v.contrast + n;
        x = int(std::lround(std::clamp(y, 0.0f, 255.0f)));
      }
      w = velmora::setrgb(c);
    }
  }
  return v.jpegQuality <= 0 || jpegRoundTrip(v.jpegQuality, width, height, words);
}

}  // namespace cascades
