// Head template text: 24 lines of three decimal floats separated by white
// space; only the middle value of each line is used, line k giving float k
// of the template gauge (u and v of gauge point k / 2 alternately).
//
// Jaw map: an 8-bit grey PNG of 32 x 32 pixels; row r holds the weights of
// the candidate chin positions for the mouth-to-eye ratio class r.
#include "facekit/analysis/head_resources.h"

#include <lodepng.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "facekit/analysis/head.h"
#include "facekit/analysis/replace_file.h"

namespace velmora {

namespace {

constexpr int kLineBytes = 512;

bool fitsPath(int written, size_t size) { return written >= 0 && static_cast<size_t>(written) < size; }

bool blankLine(const char* line) {
  for (; *line; ++line) {
    if (*line != ' ' && *line != '\t' && *line != '\r' && *line != '\n') return false;
  }
  return true;
}

// The middle of three floats on one line, or false.
bool middleValue(const char* line, float* value) {
  float first, middle, last;
  char rest;
  const int fields = std::sscanf(line, "%f %f %f %c", &first, &middle, &last, &rest);
  if (fields != 3 || !std::isfinite(first) || !std::isfinite(middle) || !std::isfinite(last)) return false;
  *value = middle;
  return true;
}

}  // namespace

bool headResourcePath(char* out, size_t size, const char* dir, const char* name) {
  if (!out || size == 0) return false;
  const bool ok = dir && name && fitsPath(std::snprintf(out, size, "%s/%s", dir, name), size);
  if (!ok) out[0] = '\0';
  return ok;
}

bool headNetworkPath(char* out, size_t size, const char* dir, int mode) {
  if (!out || size == 0) return false;
  const bool ok = dir && fitsPath(std::snprintf(out, size, "%s/hmode%d_bin", dir, mode), size);
  if (!ok) out[0] = '\0';
  return ok;
}

int readHeadTemplateFile(const char* path, float* gauge) {
  std::FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file) {
    std::fprintf(stderr, "no such file: %s\n", path ? path : "(null)");
    return kHeadResourceMissing;
  }
  float values[kHeadTemplateLines];
  char line[kLineBytes];
  int read = 0;
  bool ok = true;
  while (ok && read < kHeadTemplateLines && std::fgets(line, sizeof line, file)) {
    ok = std::strchr(line, '\n') != nullptr || std::feof(file);
    ok = ok && middleValue(line, &values[read]);
    ++read;
  }
  while (ok && std::fgets(line, sizeof line, file)) ok = blankLine(line);
  std::fclose(file);
  if (!ok || read < kHeadTemplateLines) return kHeadResourceMalformed;
  std::memcpy(gauge, values, sizeof values);
  return kHeadResourceOk;
}

int writeHeadTemplateFile(const char* path, const float* gauge) {
  if (!path || !gauge) return kHeadResourceMissing;
  std::string text;
  for (int k = 0; k < kHeadTemplateLines; ++k) {
    if (!std::isfinite(gauge[k])) return kHeadResourceMalformed;
    char line[64];
    std::snprintf(line, sizeof line, "0 %.9g 0\n", static_cast<double>(gauge[k]));
    text += line;
  }
  return replaceFileContents(path, text.data(), text.size()) ? kHeadResourceOk : kHeadResourceMissing;
}

int readHeadTemplate(head* model, const char* resourceDir) {
  char path[1024];
  model->templateLoaded = false;
  if (!headResourcePath(path, sizeof path, resourceDir, kHeadTemplateName)) return kHeadResourceMissing;
  const int result = readHeadTemplateFile(path, model->templateGauge);
  model->templateLoaded = result == kHeadResourceOk;
  return result;
}

int readJawMap(const char* path, unsigned char* map) {
  if (!path) return kHeadResourceMissing;
  unsigned char* file = nullptr;
  size_t fileSize = 0;
  if (lodepng_load_file(&file, &fileSize, path) != 0) return kHeadResourceMissing;  // cannot be opened
  // The size comes from the header, before any pixel memory is allocated.
  unsigned width = 0, height = 0;
  LodePNGState state;
  lodepng_state_init(&state);
  const bool sized = lodepng_inspect(&width, &height, &state, file, fileSize) == 0 && width == kJawMapSide &&
                     height == kJawMapSide;
  lodepng_state_cleanup(&state);
  unsigned char* pixels = nullptr;
  int result = kHeadResourceMalformed;
  if (sized && lodepng_decode_memory(&pixels, &width, &height, file, fileSize, LCT_GREY, 8) == 0 &&
      width == kJawMapSide && height == kJawMapSide) {
    std::memcpy(map, pixels, kJawMapSide * kJawMapSide);
    result = kHeadResourceOk;
  }
  std::free(pixels);
  std::free(file);
  return result;
}

int writeJawMap(const char* path, const unsigned char* map) {
  if (!path || !map) return kHeadResourceMissing;
  unsigned char* png = nullptr;
  size_t size = 0;
  bool ok = lodepng_encode_memory(&png, &size, map, kJawMapSide, kJawMapSide, LCT_GREY, 8) == 0;
  ok = ok && replaceFileContents(path, png, size);
  std::free(png);
  return ok ? kHeadResourceOk : kHeadResourceMissing;
}

}  // namespace velmora
