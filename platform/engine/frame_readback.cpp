#include "platform/engine/frame_readback.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>  // SSSE3 byte shuffles
#endif

#include "platform/engine/renderer.h"
#include "platform/gl/extensions.h"
#include "platform/gl/gl_check.h"

namespace engine {

namespace {

// Blue, green, red, alpha is how Mesa keeps a frame buffer; reading it in
// that order (where the context offers it) is a plain copy, and the
// channels are put in order below, in the walk that turns the rows over.
bool canReadBgra() { return gl::hasExtension("GL_EXT_read_format_bgra"); }

// The most bytes read from GL at a time.
constexpr size_t kBandBytes = 128 * 1024;

// Pixels as read (four channels in the order read) to red, green, blue and
// alpha when kept. The channel positions are constants so the walk
// compiles to wide moves.
template <int kChannels, bool kBgra>
void turnPixels(const uint8_t* src, size_t count, uint8_t* dst) {
  constexpr int kRed = kBgra ? 2 : 0, kBlue = kBgra ? 0 : 2;
  for (size_t x = 0; x < count; ++x, src += 4, dst += kChannels) {
    dst[0] = src[kRed];
    dst[1] = src[1];
    dst[2] = src[kBlue];
    if (kChannels == 4) dst[3] = src[3];
  }
}

// GL's rows (bottom first) into the image's rows (top first).
template <int kChannels, bool kBgra>
void turnRows(const uint8_t* raw, size_t width, size_t height, uint8_t* pixels) {
  for (size_t y = 0; y < height; ++y) {
    turnPixels<kChannels, kBgra>(raw + (height - 1 - y) * width * 4, width, pixels + y * width * kChannels);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same with byte shuffles, 16 pixels at a time (the last few of a row
// one by one), for processors with SSSE3.
template <int kChannels, bool kBgra>
__attribute__((target("ssse3"))) void turnRowsShuffled(const uint8_t* raw, size_t width, size_t height,
                                                       uint8_t* pixels) {
  constexpr char kRed = kBgra ? 2 : 0, kBlue = kBgra ? 0 : 2;
  // Four pixels in; their red, green, blue (and alpha) out, packed from
  // the low bytes (-1 leaves a zero).
  const __m128i order =
      kChannels == 3 ? _mm_setr_epi8(kRed, 1, kBlue, kRed + 4, 5, kBlue + 4, kRed + 8, 9, kBlue + 8, kRed + 12, 13,
                                     kBlue + 12, -1, -1, -1, -1)
                     : _mm_setr_epi8(kRed, 1, kBlue, 3, kRed + 4, 5, kBlue + 4, 7, kRed + 8, 9, kBlue + 8, 11,
                                     kRed + 12, 13, kBlue + 12, 15);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* src = raw + (height - 1 - y) * width * 4;
    uint8_t* dst = pixels + y * width * kChannels;
    size_t x = 0;
    for (; x + 16 <= width; x += 16, src += 64, dst += 16 * kChannels) {
      __m128i q[4];
      for (int i = 0; i < 4; ++i) {
        q[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * i)), order);
      }
      if (kChannels == 4) {
        for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * i), q[i]);
        continue;
      }
      // Four runs of 12 bytes joined into three words of 16.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(q[0], _mm_slli_si128(q[1], 12)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16),
                       _mm_or_si128(_mm_srli_si128(q[1], 4), _mm_slli_si128(q[2], 8)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32),
                       _mm_or_si128(_mm_srli_si128(q[2], 8), _mm_slli_si128(q[3], 4)));
    }
    turnPixels<kChannels, kBgra>(src, width - x, dst);
  }
}
#endif

template <int kChannels, bool kBgra>
void turnRowsFastest(const uint8_t* raw, size_t width, size_t height, uint8_t* pixels) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("ssse3")) {
    turnRowsShuffled<kChannels, kBgra>(raw, width, height, pixels);
    return;
  }
#endif
  turnRows<kChannels, kBgra>(raw, width, height, pixels);
}

}  // namespace

namespace {

// GL's rows [y0, y1) into the image (already of the frame buffer's size).
void readRows(int y0, int y1, Image* image) {
  const size_t w = static_cast<size_t>(image->width), h = static_cast<size_t>(image->height);
  const int channels = image->channels;
  const bool bgra = canReadBgra();
  // Read in bands small enough to stay in the processor's cache between
  // GL's copy and the turn. The band buffer is kept between calls.
  const size_t bandRows = std::max<size_t>(1, kBandBytes / (w * 4));
  thread_local std::vector<uint8_t> band;
  band.resize(std::min(bandRows, h) * w * 4);
  QD_GL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
  for (size_t y = static_cast<size_t>(y0); y < static_cast<size_t>(y1); y += bandRows) {
    const size_t rows = std::min(bandRows, static_cast<size_t>(y1) - y);
    QD_GL(glReadPixels(0, static_cast<GLint>(y), image->width, static_cast<GLsizei>(rows),
                       bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, band.data()));
    // GL's rows y .. y + rows - 1 are the image's rows from h - y - rows.
    uint8_t* pixels = image->pixels.data() + (h - y - rows) * w * static_cast<size_t>(channels);
    if (channels == 3) {
      bgra ? turnRowsFastest<3, true>(band.data(), w, rows, pixels)
           : turnRowsFastest<3, false>(band.data(), w, rows, pixels);
    } else {
      bgra ? turnRowsFastest<4, true>(band.data(), w, rows, pixels)
           : turnRowsFastest<4, false>(band.data(), w, rows, pixels);
    }
  }
}

}  // namespace

bool readFrameBuffer(int width, int height, int channels, Image* image) {
  if (!image || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  image->width = width;
  image->height = height;
  image->channels = channels;
  image->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
  readRows(0, height, image);
  return true;
}

bool readFrameBufferRows(const std::vector<RowSpan>& rows, Image* image, int* rowsRead) {
  if (!image || image->width <= 0 || image->height <= 0 || (image->channels != 3 && image->channels != 4) ||
      image->pixels.size() != image->rowBytes() * static_cast<uint64_t>(image->height)) {
    return false;
  }
  int read = 0;
  for (const RowSpan& span : rows) {
    const int y0 = std::max(0, span.y0), y1 = std::min(image->height, span.y1);
    if (y0 < y1) {
      readRows(y0, y1, image);
      read += y1 - y0;
    }
  }
  if (rowsRead) *rowsRead = read;
  return true;
}

bool FrameReader::read(const Renderer& renderer, int width, int height, int channels) {
  std::vector<RowSpan> rows;
  const bool following = frame_ != 0 && renderer.frameSerial() == frame_ + 1 &&
                         image_.width == width && image_.height == height && image_.channels == channels;
  if (following && renderer.changedRows(&rows)) {
    readFrameBufferRows(rows, &image_, &rowsRead_);
  } else {
    if (!readFrameBuffer(width, height, channels, &image_)) return false;
    rowsRead_ = height;
  }
  frame_ = renderer.frameSerial();
  return true;
}

}  // namespace engine
