// One-dimensional k-means of the lip statistics, seeded from the
// process-wide lrand48 sequence (a test fixes it with srand48).
#pragma once

namespace velmora {

// requires: centres has k entries, labels and data n; k >= 1, n >= 1.
// ensures:  1, centres := k cluster centres in [min, max] of the data,
//           labels := the nearest centre's index per datum (the lower index
//           on a tie) of the last round; 0 (outputs not to be used) when n or
//           k is not positive or a datum is not finite. A centre that gets no
//           datum keeps its start value.
int KMSolve(float* centres, int* labels, int k, float tolerance, int n, const float* data,
            int iterations);

}  // namespace velmora
