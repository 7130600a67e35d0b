// Numeric routines of the colour statistics: the eigen decomposition of a
// real symmetric matrix by cyclic Jacobi rotations, the eigenvalue sort, the
// vector helpers and the error report they share. Vectors and matrices are
// indexed from 1: a vector for lo .. hi is a pointer whose elements lo .. hi
// are valid; a matrix is an array of such row pointers.
//
// Failures are results: no routine here ends the process.
#pragma once

namespace velmora {

// At most this many sweeps over the upper triangle before giving up.
constexpr int kJacobiMaxSweeps = 50;

// requires: a and v are n x n (indices 1..n), d has 1..n, n >= 1; a symmetric
//           with finite entries; no aliasing.
// ensures:  1, d := the eigenvalues, the columns of v := the orthonormal
//           eigenvectors (A v_k = d_k v_k), *nrot := the rotations made; the
//           elements of a above the diagonal are destroyed. 0 (after a
//           report through nrerror) when the entries are not finite, the
//           sweeps run out or memory is short; d, v and nrot are then not
//           to be used.
int jacobi(float** a, int n, float* d, float** v, int* nrot);

// requires: d has 1..n, v is n x n.
// ensures:  d in descending order by selection (the later of equal values
//           taken first) with the columns of v moved alike.
void eigsrt(float* d, float** v, int n);

// Writes "numeric routine error: <message>" to the error stream and returns:
// the caller reports the failure as its result.
void nrerror(const char* message);

// requires: lo <= 1, lo <= hi.
// ensures:  a vector valid for indices lo .. hi (hi - lo + 2 floats), or
//           null after a report through nrerror. Released by free_vector.
float* vector(long lo, long hi);
void free_vector(float* v, long lo, long hi);

}  // namespace velmora
