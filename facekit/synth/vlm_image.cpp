// Image operations of the make-over. Words hold red in byte 0, green in 1,
// blue in 2, alpha in 3; rows bottom-up; positions normalised 0..1, y up.
#include "facekit/synth/vlm_image.h"

#include <cstdlib>
#include <cstring>

#include "facekit/contract.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/scratch.h"

namespace velmora {
namespace {

// Rows below which a loop stays on one thread.
constexpr int kRowsPerBand = 32;

// Creates, resamples and combines images of packed 32-bit words. VLMImgInit does the allocation
// for the other initialisers, and VLMImgFree hands the buffer back. Crop and transform walk the
// destination and look up a source position for each pixel, splitting the rows into bands that
// write separate parts of the output. Grey, mask and overlay work in place on pixels matched by
// their linear index.
bool sizeAccepted(int width, int height) {
  return width >= 1 && height >= 1 && int64_t(width) * int64_t(height) <= kMaxImagePixels;
}

}  // namespace

int VLMImgInit(vlmimg_st* image, int width, int height, const uint32_t* source) {
  // The fields are cleared before any check, so after a refusal VLMImgFree finds null and does
  // nothing. A buffer still held here would be lost.
  image->width = 0;
  image->height = 0;
  image->data = nullptr;
  if (!sizeAccepted(width, height)) return 0;
  const size_t bytes = size_t(width) * size_t(height) * sizeof(uint32_t);
  uint32_t* data = static_cast<uint32_t*>(scratchTake(bytes));
  if (!data) return 0;
  if (source) std::memcpy(data, source, bytes);
  image->width = width;
  image->height = height;
  image->data = data;
  return 1;
}

void VLMImgFree(vlmimg_st* image) {
  if (!image->data) return;
  // The byte count is worked out again from width and height, so these must not change while the
  // image holds its buffer.
  scratchGive(image->data, size_t(image->width) * size_t(image->height) * sizeof(uint32_t));
  image->data = nullptr;
}

int VLMImgInitRGBA(vlmimg_st* image, int width, int height, const uint8_t* red,
                   const uint8_t* green, const uint8_t* blue, const uint8_t* alpha) {
  VL_REQUIRE(red && green && blue, "planes %p %p %p", (const void*)red, (const void*)green,
              (const void*)blue);
  if (!VLMImgInit(image, width, height, nullptr)) return 0;
  const int64_t n = int64_t(width) * height;
  for (int64_t k = 0; k < n; ++k)
    image->data[k] = packRGBA(red[k], green[k], blue[k], alpha ? alpha[k] : 255u);
  return 1;
}

int VLMImgInitCrop(vlmimg_st* image, int width, int height, const vlmimg_st* source,
                   const float ltrb[4]) {
  VL_REQUIRE(source->data, "crop of an image without pixels");
  // This call clears image first, so source must be a different object or its pixels would be gone
  // before sampling.
  if (!VLMImgInit(image, width, height, nullptr)) return 0;
  const float left = ltrb[0], top = ltrb[1], right = ltrb[2], bottom = ltrb[3];
  // A column samples the same source position in every row: its axis is
  // worked out once.
  sampler_detail::SampleAxis* columns = static_cast<sampler_detail::SampleAxis*>(
      std::malloc(sizeof(sampler_detail::SampleAxis) * size_t(width)));
  if (!columns) {
    VLMImgFree(image);
    return 0;
  }
  for (int j = 0; j < width; ++j) {
    // With left 0.25, right 0.75, width 4 and a source 8 wide, column 2 samples at (0.25 + 0.5 *
    // 0.5) * 8 = 4.
    const float sx = (left + (right - left) * float(j) / float(width)) * float(source->width);
    columns[j] = sampler_detail::sampleAxis(sx, source->width);
  }
  parallelRows(height, kRowsPerBand, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      // Row 0 lies at the bottom edge because rows are stored bottom-up.
      const float sy = (bottom + (top - bottom) * float(i) / float(height)) * float(source->height);
      const sampler_detail::SampleAxis row = sampler_detail::sampleAxis(sy, source->height);
      uint32_t* out = image->data + int64_t(i) * width;
      for (int j = 0; j < width; ++j) out[j] = VLMSampleAxes(source, columns[j], row);
    }
  });
  // The bands read this table, so it is freed only after the parallel call has returned.
  std::free(columns);
  return 1;
}

vlmimg_st* VLMImgGrayscale(vlmimg_st* image) {
  const int64_t n = int64_t(image->width) * image->height;
  for (int64_t k = 0; k < n; ++k) {
    const uint32_t w = image->data[k];
    // Integer division drops the remainder: 10, 20 and 31 sum to 61 and give 20.
    const unsigned grey = (texelByte(w, 0) + texelByte(w, 1) + texelByte(w, 2)) / 3;
    image->data[k] = packRGBA(grey, grey, grey, texelByte(w, 3));
  }
  return image;
}

void VLMImgADD(vlmimg_st* a, const vlmimg_st* b) {
  VL_REQUIRE(int64_t(b->width) * b->height >= int64_t(a->width) * a->height,
              "a %dx%d, b %dx%d", a->width, a->height, b->width, b->height);
  const int64_t n = int64_t(a->width) * a->height;
  // The words are combined bit by bit, not summed: 255 in a mask byte keeps a's byte and 0 clears
  // it. Rows line up only when both images have the same width.
  for (int64_t k = 0; k < n; ++k) a->data[k] &= b->data[k];
}

void VLMImgTransform(vlmimg_st* destination, const vlmimg_st* source, Mat3f M) {
  VL_REQUIRE(destination->data && source->data && destination->data != source->data,
              "transform needs two distinct images with pixels");
  const float dw = float(destination->width), dh = float(destination->height);
  const float sw = float(source->width), sh = float(source->height);
  parallelRows(destination->height, kRowsPerBand, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      for (int j = 0; j < destination->width; ++j) {
        float x, y;
        // Going from destination to source gives every destination pixel a value, with no holes.
        // Under the identity, column 50 of 100 becomes 0.5 and samples position 100 of a source
        // 200 wide.
        applyMat3f(M, float(j) / dw, float(i) / dh, &x, &y);
        destination->data[int64_t(i) * destination->width + j] =
            VLMSampleBilinear(source, x * sw, y * sh);
      }
    }
  });
}

void VLMOverlay(vlmimg_st* destination, const vlmimg_st* top, const vlmimg_st* alpha, int shift) {
  VL_REQUIRE(shift >= 0 && shift <= 24, "shift %d", shift);
  const int64_t n = int64_t(destination->width) * destination->height;
  VL_REQUIRE(int64_t(top->width) * top->height >= n && int64_t(alpha->width) * alpha->height >= n,
              "overlay of %dx%d needs top %dx%d and alpha %dx%d as large", destination->width,
              destination->height, top->width, top->height, alpha->width, alpha->height);
  for (int64_t k = 0; k < n; ++k) {
    // The shift selects the byte used as coverage: 0 takes red and 24 takes alpha.
    const unsigned c = (alpha->data[k] >> shift) & 255u;
    const uint32_t d = destination->data[k], t = top->data[k];
    unsigned rgb[3];
    // The weights add up to 255, so coverage 0 keeps the destination colour and 255 takes the top
    // one exactly. With top 200, destination 100 and c = 128, 38300 / 255 gives 150.
    for (int b = 0; b < 3; ++b) rgb[b] = (texelByte(t, b) * c + texelByte(d, b) * (255u - c)) / 255u;
    destination->data[k] = packRGBA(rgb[0], rgb[1], rgb[2], 0);
  }
}

}  // namespace velmora
