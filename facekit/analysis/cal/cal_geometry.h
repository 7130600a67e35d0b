// 2D distances and 3-vector / 3x3 matrix algebra of the cal_ library.
// Vectors are three floats, matrices nine floats row by row.
#pragma once

// requires: p, a, b two floats each; foot room for two floats.
// ensures:  returns the distance from p to the line through a and b and
//           writes the foot a + t (b - a), t unlimited; for a == b the foot
//           is a and the distance |p - a|.
float cal_distToLine2D(const float* p, const float* a, const float* b, float* foot);

// requires: 3 floats each (out may alias u or v).   ensures: out = u - v.
void cal_sub_vect3(float* out, const float* u, const float* v);

// requires: 9 floats each (out may alias a or b).   ensures: out = a + b.
void cal_add_matrix3x3(float* out, const float* a, const float* b);

// requires: out 3 floats not aliasing v; m 9 floats.   ensures: out = m v.
void cal_mat_vect_mult3x3(float* out, const float* m, const float* v);

// requires: out and in 9 floats (may alias).
// ensures:  0 with the inverse written (Gauss-Jordan, first non-zero pivot
//           in row order), or -1 for a singular matrix with out unchanged.
int cal_invert_matrix3x3(float* out, const float* in);
