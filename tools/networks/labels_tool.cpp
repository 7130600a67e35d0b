// The labels' mirror step (see label_symmetry.h and README.md).
//
// Usage: networks_labels mirror <out-dir> <photo.ppm|photo.png>...
//          writes each photo mirrored left to right as <out-dir>/<stem>.png,
//          for the labeller to label;
//        networks_labels join <points.tsv> <mirror-points.tsv> <ppm-dir> <out.tsv>
//          writes the mean of each face's points and its mirror image's
//          (turned back), the photo widths read from <ppm-dir>/<stem>.ppm.
#include <lodepng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/cascades/training_photos.h"
#include "tools/networks/label_symmetry.h"

namespace {

using namespace networks;

// The last dot is sought in the file name alone, so a dot in a directory name cuts nothing:
// a.b/photo.1.png gives photo.1.
std::string stemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool endsWith(const std::string& s, const char* end) {
  // The length test comes first because s.size() - n is unsigned and would wrap for a string
  // shorter than the ending.
  const size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// A photo as RGB24 rows from the top: a PNG, or a PPM copy of the labeller's.
bool readRgb(const std::string& path, std::vector<unsigned char>* rgb, int* width, int* height) {
  if (endsWith(path, ".png")) {
    unsigned char* data = nullptr;
    unsigned w = 0, h = 0;
    if (lodepng_decode24_file(&data, &w, &h, path.c_str()) != 0) return false;
    // lodepng allocates the pixels with malloc, so they are copied into the vector and the buffer
    // is released with free.
    rgb->assign(data, data + size_t(w) * size_t(h) * 3);
    std::free(data);
    *width = int(w);
    *height = int(h);
    return true;
  }
  cascades::Photo photo;
  if (!cascades::readPpm(path, &photo)) return false;
  *width = photo.width;
  *height = photo.height;
  *rgb = cascades::topDownRgb(photo);
  return true;
}

// An unreadable photo is reported and skipped, and the run still returns 0; a failed write ends it
// with 1, leaving the images already written in place.
int mirrorPhotos(const std::string& outDir, int count, char** paths) {
  int written = 0;
  for (int i = 0; i < count; ++i) {
    std::vector<unsigned char> rgb, mirrored;
    int w = 0, h = 0;
    if (!readRgb(paths[i], &rgb, &w, &h)) {
      std::fprintf(stderr, "networks_labels: cannot read %s, skipped\n", paths[i]);
      continue;
    }
    // The mirrored image keeps the photo's width, which lets join turn points found on it back
    // with the width of the photo alone.
    mirrorRgb(rgb.data(), w, h, &mirrored);
    const std::string out = outDir + "/" + stemOf(paths[i]) + ".png";
    if (lodepng_encode24_file(out.c_str(), mirrored.data(), unsigned(w), unsigned(h)) != 0) {
      std::fprintf(stderr, "networks_labels: cannot write %s\n", out.c_str());
      return 1;
    }
    ++written;
  }
  std::fprintf(stderr, "networks_labels: %d photos mirrored into %s\n", written, outDir.c_str());
  return 0;
}

int join(const std::string& photoTable, const std::string& mirrorTable, const std::string& ppmDir,
         const std::string& outTable) {
  const std::vector<LabelledFace> photo = readPointsTable(photoTable), mirror = readPointsTable(mirrorTable);
  std::map<std::string, int> widths;
  for (const LabelledFace& f : photo) {
    // Several faces can share a photo, so a width once read is reused. A failed read stores
    // nothing: the next face of that stem tries again, and symmetriseLabels leaves faces without a
    // width as they were labelled.
    if (widths.count(f.stem)) continue;
    cascades::Photo p;
    if (cascades::readPpm(ppmDir + "/" + f.stem + ".ppm", &p)) widths[f.stem] = p.width;
  }
  int averaged = 0;
  const std::vector<LabelledFace> out = symmetriseLabels(photo, mirror, widths, &averaged);
  if (!writePointsTable(outTable, out)) {
    std::fprintf(stderr, "networks_labels: cannot write %s\n", outTable.c_str());
    return 1;
  }
  std::fprintf(stderr, "networks_labels: %zu faces, %d averaged with their mirror image's, into %s\n", out.size(),
               averaged, outTable.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The photos start at argv[3]: mirror out a.ppm b.ppm makes argc 5 and a count of 2. With no
  // photos the count is 0, and the run reports 0 mirrored and succeeds.
  if (argc >= 3 && std::strcmp(argv[1], "mirror") == 0) return mirrorPhotos(argv[2], argc - 3, argv + 3);
  if (argc == 6 && std::strcmp(argv[1], "join") == 0) return join(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr,
               "usage: networks_labels mirror <out-dir> <photo>...\n"
               "       networks_labels join <points.tsv> <mirror-points.tsv> <ppm-dir> <out.tsv>\n");
  // A wrong command line exits with 2, which tells it apart from the 1 of a failed write.
  return 2;
}
