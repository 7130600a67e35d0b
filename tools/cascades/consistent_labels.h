// Mirror-consistent labels of the labelled faces. The labeller does not
// treat a face and its mirror image alike (its points lean toward the
// photo's larger x); the networks' labels step averages each face's 68
// points with those found on the photo's mirror image, turned back
// ("points_symmetric.tsv", tools/networks/label_symmetry.h). The eyes and
// mouth of those points measure the finder's eyes without that lean.
#pragma once

#include <string>
#include <vector>

#include "tools/cascades/training_photos.h"

namespace cascades {

// requires: photos as readFacePhotos gives them; table a points table of the
//           same labelling run as their labels (a photo's faces in the
//           labeller's order, pixels with rows from the top).
// ensures:  fills each photo's consistent labels (memory coordinates, one
//           per face, in order) from the table's eyes (means of points 42-47
//           and 36-41) and mouth (60-67); a photo whose faces the table does
//           not hold one to one (another count, or an eye more than 0.15 eye
//           distances off the photo's own label) keeps none. Returns the
//           count of faces given consistent labels (0 without the table).
int addConsistentLabels(const std::string& table, std::vector<LabelledPhoto>* photos);

}  // namespace cascades
