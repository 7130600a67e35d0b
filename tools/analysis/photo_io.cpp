// Photo files of the analysis tool: LodePNG for PNG, libjpeg for JPEG
// (QD_HAVE_JPEG). Photo sizes are checked before the pixels are kept.
#include "tools/analysis/photo_io.h"

#include <lodepng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef QD_HAVE_JPEG
#include <csetjmp>

#include <jpeglib.h>
#endif

namespace analysis_tool {

namespace {

// A limit on the area, not on either side: 16384 x 4096 is exactly at the limit and still
// accepted.
constexpr long long kMaxPixels = 8192LL * 8192;

// Ignores the case of s but not of tail, so tail must be given in lower case: "A.JPG" matches
// ".jpg".
bool endsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

bool readPng(const std::string& path, Photo* photo, std::string* error) {
  unsigned char* pixels = nullptr;
  unsigned w = 0, h = 0;
  // Whatever colour type the file has, LodePNG converts it to 8-bit RGB here, which is the layout
  // Photo holds.
  const unsigned r = lodepng_decode24_file(&pixels, &w, &h, path.c_str());
  if (r != 0) {
    *error = lodepng_error_text(r);
    return false;
  }
  // Widened before multiplying, because 65536 x 65536 would wrap to 0 in 32-bit unsigned
  // arithmetic and pass the check.
  if (static_cast<long long>(w) * h > kMaxPixels) {
    std::free(pixels);
    *error = "photo too large";
    return false;
  }
  photo->width = static_cast<int>(w);
  photo->height = static_cast<int>(h);
  photo->rgb.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
  std::free(pixels);
  return true;
}

#ifdef QD_HAVE_JPEG
// base must stay the first member: libjpeg only knows the jpeg_error_mgr, and onJpegError casts
// that pointer back to reach jump and message.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would exit the process. An error_exit handler must not
// return, so this one saves the text and jumps back into readJpeg.
void onJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, e->message);
  std::longjmp(e->jump, 1);
}

bool readJpeg(const std::string& path, Photo* photo, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot open";
    return false;
  }
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = onJpegError;
  // Returns 0 when first called and 1 when onJpegError jumps here. It has to come before the
  // decoding calls, since each of them may raise an error.
  if (setjmp(err.jump)) {
    *error = err.message;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Set between the two calls on purpose: reading the header fills in a default output colour
  // space, and starting the decompression fixes it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (static_cast<long long>(info.output_width) * info.output_height > kMaxPixels || info.output_components != 3) {
    *error = "photo too large or not colour";
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  photo->width = static_cast<int>(info.output_width);
  photo->height = static_cast<int>(info.output_height);
  photo->rgb.resize(static_cast<size_t>(photo->width) * photo->height * 3);
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline as rows are read, so the row address is worked out anew
    // each time. At width 640, row 10 starts at byte 19200.
    JSAMPROW row = &photo->rgb[static_cast<size_t>(info.output_scanline) * photo->width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}
#endif

}  // namespace

// The file name alone picks the decoder; a name without a JPEG ending is handed to the PNG reader.
bool readPhoto(const std::string& path, Photo* photo, std::string* error) {
  if (endsWith(path, ".jpg") || endsWith(path, ".jpeg")) {
#ifdef QD_HAVE_JPEG
    return readJpeg(path, photo, error);
#else
    *error = "this build reads no JPEG (libjpeg was not found)";
    return false;
#endif
  }
  return readPng(path, photo, error);
}

// photo.rgb must hold width * height * 3 bytes. *error is written only on failure.
bool writePng(const std::string& path, const Photo& photo, std::string* error) {
  const unsigned r = lodepng_encode24_file(path.c_str(), photo.rgb.data(), static_cast<unsigned>(photo.width),
                                           static_cast<unsigned>(photo.height));
  if (r != 0) *error = lodepng_error_text(r);
  return r == 0;
}

}  // namespace analysis_tool
