// Mirror-consistent labels. The labeller does not treat a face and its
// mirror image alike: its points of a photo lie about 1.3 % of the eye
// distance toward the photo's larger x from the points it finds on the
// mirror image, turned back (every point alike, on nine faces of ten). The
// mean of the two cancels that lean; the networks, trained with mirrored
// copies, learn that mean whatever the labels, so it is also what they are
// measured against.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/networks/points_table.h"

namespace networks {

// requires: rgb holds width x height RGB24 pixels; out not rgb.
// ensures:  out = the photo mirrored left to right (same size and rows).
void mirrorRgb(const unsigned char* rgb, int width, int height, std::vector<unsigned char>* out);

// The points found on a photo's mirror image (pixels, rows from the top)
// in the photo's own pixels: x -> width - 1 - x, every index renumbered to
// keep its role (point 36, the second eye's outer corner, stays that).
Landmarks unmirrorPoints(const Landmarks& mirrorPoints, int width);

// For every face of photo: the mean of its points and those of the face of
// mirror (the same stem, turned back with the photo's width) whose first eye
// lies nearest its first eye, when that is within 0.3 eye distances; a face
// without such a partner, or of a stem without a width, keeps its points.
// ensures: the faces in photo's order; *averaged the count of faces averaged.
std::vector<LabelledFace> symmetriseLabels(const std::vector<LabelledFace>& photo,
                                           const std::vector<LabelledFace>& mirror,
                                           const std::map<std::string, int>& widths, int* averaged);

}  // namespace networks
