// The resources of the head outline model in the kit's resource directory:
// the head template text, the jaw map image and the names of the head
// networks' weight files. Each format has its reader and its writer here.
#pragma once

#include <cstddef>

namespace velmora {

class head;

constexpr const char* kHeadTemplateName = "headtemplate_txt";
constexpr const char* kJawMapName = "ago_map_bmp";
constexpr int kHeadTemplateLines = 24;
constexpr int kJawMapSide = 32;

enum HeadResourceResult {
  kHeadResourceOk = 0,
  kHeadResourceMissing = -1,    // cannot be opened
  kHeadResourceMalformed = -2,  // short, malformed or of the wrong size
};

// ensures: "<dir>/<name>" in out; false (out empty) when it does not fit.
bool headResourcePath(char* out, size_t size, const char* dir, const char* name);
// ensures: "<dir>/hmode<mode>_bin" in out; false when it does not fit.
bool headNetworkPath(char* out, size_t size, const char* dir, int mode);

// requires: gauge room for 24 floats.
// ensures:  kHeadResourceOk with float k of the gauge from the middle value
//           of line k; otherwise gauge unchanged ("no such file: <path>" on
//           the error stream for a missing file).
int readHeadTemplateFile(const char* path, float* gauge);
// ensures: kHeadResourceOk with the file replaced by the 24 gauge floats one
//          a line as "0 <value> 0"; otherwise the old file untouched
//          (kHeadResourceMalformed for a NaN or infinite value). The reader
//          refuses NaN and infinity on any line as malformed.
int writeHeadTemplateFile(const char* path, const float* gauge);

// requires: model not null; resourceDir the kit's resource directory.
// ensures:  the model's template gauge read from "<dir>/headtemplate_txt" and
//           templateLoaded set; on failure the result code, the gauge
//           unchanged and the model not ready().
int readHeadTemplate(head* model, const char* resourceDir);

// requires: map room for 32 x 32 bytes.
// ensures:  kHeadResourceOk with the 8-bit grey PNG's rows; otherwise the
//           map unchanged. The image must be 32 x 32.
int readJawMap(const char* path, unsigned char* map);
// ensures: kHeadResourceOk with the file replaced; otherwise the old file
//          untouched.
int writeJawMap(const char* path, const unsigned char* map);

}  // namespace velmora
