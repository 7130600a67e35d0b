// Random numbers of the cal_ library, all from the process-wide lrand48
// generator that the network set-up and the contour estimation reseed.
#pragma once

void cal_srand(long seed);  // srand48(seed)
long cal_rand();            // the next lrand48 value, 0 .. 2^31 - 1
float cal_frand0p();        // (lrand48() & 0xFFFF) / 65535, in [0, 1]
float cal_frandmp();        // ((lrand48() & 0xFFFF) / 65535 - 0.5) * 2, in [-1, 1]
