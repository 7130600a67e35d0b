// Draws from the one C-library generator shared by the whole process.
#include "facekit/analysis/cal/cal_random.h"

#include <cstdlib>

void cal_srand(long seed) { srand48(seed); }

long cal_rand() { return lrand48(); }

float cal_frand0p() { return static_cast<float>(lrand48() & 0xFFFF) / 65535.0f; }

float cal_frandmp() { return (static_cast<float>(lrand48() & 0xFFFF) / 65535.0f - 0.5f) * 2.0f; }
