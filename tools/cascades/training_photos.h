// The labelled training photos: the labeller's PPM copies turned into the
// finder's bottom-up colour images, the face labels, and the split into
// training and validation by identity.
#pragma once

#include <string>
#include <vector>

#include "facekit/finder/st_image.h"

namespace cascades {

// A colour image as the finder holds it: packed words, memory row 0 is the
// bottom row of the picture.
struct Photo {
  std::string stem;
  int width = 0;
  int height = 0;
  std::vector<int> pixels;
  velmora::st_image view() { return {width, height, pixels.data()}; }
};

// One labelled face, in the memory coordinates of its photo (x to the
// right, y up the picture): "right" is the eye at the larger x.
struct FaceLabel {
  float rightX, rightY, leftX, leftY, mouthX, mouthY;
};

struct LabelledPhoto {
  Photo photo;
  std::vector<FaceLabel> faces;
  // The same faces' mirror-consistent labels, in order (consistent_labels.h);
  // empty when they were not made.
  std::vector<FaceLabel> consistent;
};

// Reads a binary PPM (P6, 8 bits) into a bottom-up photo; false on a
// malformed file or a size over 8192 x 8192.
bool readPpm(const std::string& path, Photo* out);

// requires: words packed colour, bottom-up, stride words a row; the region
//           x0 <= x < x1, y0 <= y < y1 inside them and not empty.
// ensures:  writes the region as a binary PPM (rows from the top); false
//           when the file cannot be written.
bool writePpmRegion(const std::string& path, const int* words, int stride, int x0, int y0, int x1, int y1);

// The photo as RGB24 rows from the top (what the analysis takes).
std::vector<unsigned char> topDownRgb(const Photo& photo);

// Reads the labeller's table ("stem<TAB>rx ry lx ly mx my", rows from the
// top) and the PPM copies beside it, converting the labels to memory
// coordinates. Photos whose copy is missing are reported and skipped.
std::vector<LabelledPhoto> readLabelledPhotos(const std::string& labels, const std::string& dir);

// Identity of a photo for the split: one person per stem, except frames of
// one person ("clm_franck_NNNNN") and the emotion pictures of the docs.
std::string identityOf(const std::string& stem);

// True when the identity is held out for validation (see split.txt).
bool isValidationIdentity(const std::string& identity, const std::vector<std::string>& held);

std::vector<std::string> readLines(const std::string& path);

// The stems of the PPM files in dir, sorted.
std::vector<std::string> listPpmStems(const std::string& dir);

}  // namespace cascades
