// analyse_photo: runs the face analysis on one photo and prints the record
// in photo pixels; with an output path, writes the photo with the points
// drawn on it (head outline red, eye outlines green, mouth line yellow, eye
// regions cyan, contour magenta).
//
// Usage: analyse_photo [--direction D] <resource-dir> <photo.png|.jpg> [<out.png>]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "facekit/analysis/synth_param_main.h"
#include "tools/analysis/photo_io.h"
#include "tools/analysis/record_points.h"

namespace {

using analysis_tool::Photo;

struct Colour {
  unsigned char r, g, b;
};

// Indexed by the slot number p in main, so the order must match the names array there: slot 0 is
// the head outline, 1 and 2 the eyes, 3 the mouth line, 4 and 5 the eye regions.
const Colour kPartColours[6] = {{255, 40, 40}, {40, 255, 40}, {40, 255, 40}, {255, 230, 0}, {0, 230, 255}, {0, 230, 255}};
const Colour kContourColour{255, 0, 255};

// Paints a plus sign straight into photo->rgb, so the marks become part of the pixels that main
// writes out. Adding 0.5 before the truncation rounds to the nearest pixel: x = 10.6 lands on
// column 11.
void cross(Photo* photo, float x, float y, Colour c) {
  const int cx = static_cast<int>(x + 0.5f), cy = static_cast<int>(y + 0.5f);
  // The mark is 9 pixels across in photos of more than 600 rows, otherwise 5.
  const int arm = photo->height > 600 ? 4 : 2;
  for (int d = -arm; d <= arm; ++d) {
    for (const auto& [px, py] : {std::pair<int, int>{cx + d, cy}, std::pair<int, int>{cx, cy + d}}) {
      // Clipped pixel by pixel, so a point at or just past the edge still shows the part of its
      // cross that lies inside.
      if (px < 0 || py < 0 || px >= photo->width || py >= photo->height) continue;
      unsigned char* q = &photo->rgb[3 * (static_cast<size_t>(py) * photo->width + px)];
      q[0] = c.r;
      q[1] = c.g;
      q[2] = c.b;
    }
  }
}

const char* resultName(int r) {
  switch (r) {
    case velmora::kSynthParamOk: return "ok";
    case velmora::kSynthParamNoFace: return "no face";
    case velmora::kSynthParamRecordMemory: return "record not allocated";
    case velmora::kSynthParamNoMemory: return "out of memory or photo too large";
    case velmora::kSynthParamResource: return "resource missing or malformed";
    default: return "unknown";
  }
}

int usage() {
  std::fprintf(stderr, "usage: analyse_photo [--direction D] <resource-dir> <photo.png|.jpg> [<out.png>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int direction = -1, arg = 1;
  // The option counts only when a value follows it. A lone --direction stays a positional
  // argument, and the count check below then ends in the usage text.
  if (arg + 1 < argc && std::strcmp(argv[arg], "--direction") == 0) {
    direction = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  if (argc - arg < 2 || argc - arg > 3) return usage();
  const std::string dir = argv[arg], in = argv[arg + 1], out = argc - arg == 3 ? argv[arg + 2] : "";
  Photo photo;
  std::string error;
  if (!analysis_tool::readPhoto(in, &photo, &error)) {
    std::fprintf(stderr, "%s: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  if (velmora::synthParamInit(dir.c_str()) != 0) {
    std::fprintf(stderr, "%s: resource directory path too long\n", dir.c_str());
    return 1;
  }
  velmora::setDetectDirection(direction);
  velmora::synthParam* record = nullptr;
  const int r = velmora::synthParamMain(photo.width, photo.height, photo.rgb.data(), nullptr, &record);
  std::printf("result %d (%s)\n", r, resultName(r));
  // The error details are printed before releaseSynthParam runs on the failure path below.
  if (r == velmora::kSynthParamResource) {
    const auto& e = velmora::synthParamLastResourceError();
    std::printf("resource %s (loader result %d)\n", e.path[0] ? e.path : "(not initialised)", e.loaderResult);
  }
  if (r != velmora::kSynthParamOk) {
    velmora::releaseSynthParam();
    return 1;
  }
  std::printf("photo %d x %d, image direction %d\n", photo.width, photo.height, record->imageDirection);
  static const char* names[6] = {"head outline", "first eye", "second eye", "mouth line", "first eye region",
                                 "second eye region"};
  for (int p = 0; p < 6; ++p) {
    std::printf("slot %d %s: %d points\n", p, names[p], record->parts[p].count);
    for (int k = 0; k < record->parts[p].count; ++k) {
      float x = 0, y = 0;
      // The same converted position is printed and drawn. In a 640 x 480 photo with image
      // direction 0, the square point (0.5, 0.5) becomes (320.0, 239.1).
      analysis_tool::squareToPhoto(record->parts[p].points[k][0], record->parts[p].points[k][1], photo.width,
                                   photo.height, record->imageDirection, &x, &y);
      std::printf("  %8.1f %8.1f\n", x, y);
      cross(&photo, x, y, kPartColours[p]);
    }
  }
  std::printf("contour: %d points\n", record->contourCount);
  for (int k = 0; k < record->contourCount; ++k) {
    float x = 0, y = 0;
    // The contour is a flat array of x, y pairs, unlike the parts' points: point 3 sits at indices
    // 6 and 7. Drawn last, it covers part marks on shared pixels.
    analysis_tool::squareToPhoto(record->contour[2 * k], record->contour[2 * k + 1], photo.width, photo.height,
                                 record->imageDirection, &x, &y);
    std::printf("  %8.1f %8.1f\n", x, y);
    cross(&photo, x, y, kContourColour);
  }
  // The record goes first, then the analysis's own state; nothing below reads either.
  velmora::releaseSynthParamRecord(record);
  velmora::releaseSynthParam();
  // A failed write gives exit status 1 even though the whole record has already been printed.
  if (!out.empty() && !analysis_tool::writePng(out, photo, &error)) {
    std::fprintf(stderr, "%s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
