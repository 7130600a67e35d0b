// Cyclic Jacobi eigen decomposition and eigenvalue sort (1-indexed interface).
//
// The working matrix is a full symmetric copy in double precision. Each
// rotation in the plane (p, q) picks the angle that zeroes element (p, q):
// with theta = (S_qq - S_pp) / (2 S_pq), t = tan(angle) is the root of
// t^2 + 2 t theta - 1 = 0 of smaller magnitude, c = cos, s = sin. The
// rotation J (J_pp = J_qq = c, J_pq = s, J_qp = -s) turns S into J^T S J and
// the accumulated eigenvectors V into V J.
#include "facekit/synth/numeric.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "facekit/synth/synth_assert.h"

namespace velmora {
namespace {

// Sweeps in which only elements above the threshold are rotated.
constexpr int kThresholdSweeps = 3;
// Sweeps after which elements negligible against both diagonals are zeroed.
constexpr int kNegligibleAfterSweeps = 4;
constexpr double kThresholdFraction = 0.2;
constexpr double kNegligibleFactor = 100.0;

struct Work {
  int n;
  double* s;  // n x n, 0-indexed
  double* v;  // n x n, 0-indexed
  double& S(int i, int j) { return s[i * n + j]; }
  double& V(int i, int j) { return v[i * n + j]; }
};

double offDiagonalSum(Work& w) {
  double sum = 0.0;
  for (int i = 0; i < w.n; ++i)
    for (int j = i + 1; j < w.n; ++j) sum += std::fabs(w.S(i, j));
  return sum;
}

void rotate(Work& w, int p, int q) {
  const double spq = w.S(p, q);
  const double theta = (w.S(q, q) - w.S(p, p)) / (2.0 * spq);
  double t;
  if (std::fabs(theta) > 1e150)
    t = 0.5 / theta;
  else
    t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
  const double c = 1.0 / std::sqrt(t * t + 1.0);
  const double s = t * c;
  for (int k = 0; k < w.n; ++k) {
    if (k == p || k == q) continue;
    const double skp = w.S(k, p), skq = w.S(k, q);
    w.S(k, p) = w.S(p, k) = c * skp - s * skq;
    w.S(k, q) = w.S(q, k) = s * skp + c * skq;
  }
  w.S(p, p) -= t * spq;
  w.S(q, q) += t * spq;
  w.S(p, q) = w.S(q, p) = 0.0;
  for (int k = 0; k < w.n; ++k) {
    const double vkp = w.V(k, p), vkq = w.V(k, q);
    w.V(k, p) = c * vkp - s * vkq;
    w.V(k, q) = s * vkp + c * vkq;
  }
}

bool negligible(double element, double diagonal) {
  return std::fabs(diagonal) + kNegligibleFactor * std::fabs(element) == std::fabs(diagonal);
}

// One sweep over the upper triangle; returns the rotations made.
int sweep(Work& w, int number, double offSum) {
  const double threshold =
      number <= kThresholdSweeps ? kThresholdFraction * offSum / (double(w.n) * w.n) : 0.0;
  int rotations = 0;
  for (int p = 0; p < w.n; ++p)
    for (int q = p + 1; q < w.n; ++q) {
      const double spq = w.S(p, q);
      if (number > kNegligibleAfterSweeps && negligible(spq, w.S(p, p)) &&
          negligible(spq, w.S(q, q))) {
        w.S(p, q) = w.S(q, p) = 0.0;
        continue;
      }
      if (std::fabs(spq) <= threshold || spq == 0.0) continue;
      rotate(w, p, q);
      ++rotations;
    }
  return rotations;
}

void storeResult(Work& w, float** a, float* d, float** v) {
  for (int i = 0; i < w.n; ++i) {
    d[i + 1] = float(w.S(i, i));
    for (int j = 0; j < w.n; ++j) v[i + 1][j + 1] = float(w.V(i, j));
    for (int j = i + 1; j < w.n; ++j) a[i + 1][j + 1] = float(w.S(i, j));
  }
}

}  // namespace

void nrerror(const char* message) { std::fprintf(stderr, "numeric routine error: %s\n", message); }

float* vector(long lo, long hi) {
  VLM_REQUIRE(lo <= 1 && lo <= hi, "vector %ld .. %ld", lo, hi);
  float* block = static_cast<float*>(std::malloc(sizeof(float) * size_t(hi - lo + 2)));
  if (!block) {
    nrerror("allocation failure in vector()");
    return nullptr;
  }
  return block + 1 - lo;
}

void free_vector(float* v, long lo, long) {
  if (v) std::free(v + lo - 1);
}

int jacobi(float** a, int n, float* d, float** v, int* nrot) {
  VLM_REQUIRE(n >= 1, "n %d", n);
  Work w{n, static_cast<double*>(std::malloc(sizeof(double) * size_t(n) * n)),
         static_cast<double*>(std::malloc(sizeof(double) * size_t(n) * n))};
  int result = 0;
  if (!w.s || !w.v) {
    nrerror("allocation failure in jacobi");
  } else {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // The upper triangle (with the diagonal) defines the symmetric matrix.
        w.S(i, j) = i <= j ? a[i + 1][j + 1] : a[j + 1][i + 1];
        w.V(i, j) = i == j ? 1.0 : 0.0;
      }
    int rotations = 0;
    for (int number = 1; number <= kJacobiMaxSweeps + 1; ++number) {
      const double offSum = offDiagonalSum(w);
      if (!std::isfinite(offSum)) {
        nrerror("non-finite matrix in routine jacobi");
        break;
      }
      if (offSum == 0.0) {
        storeResult(w, a, d, v);
        *nrot = rotations;
        result = 1;
        break;
      }
      if (number > kJacobiMaxSweeps) {
        nrerror("Too many iterations in routine jacobi");
        break;
      }
      rotations += sweep(w, number, offSum);
    }
  }
  std::free(w.s);
  std::free(w.v);
  return result;
}

void eigsrt(float* d, float** v, int n) {
  VLM_REQUIRE(d && v && n >= 1, "n %d", n);
  for (int i = 1; i < n; ++i) {
    int k = i;
    for (int j = i + 1; j <= n; ++j)
      if (d[j] >= d[k]) k = j;
    if (k == i) continue;
    const float t = d[i];
    d[i] = d[k];
    d[k] = t;
    for (int r = 1; r <= n; ++r) {
      const float c = v[r][i];
      v[r][i] = v[r][k];
      v[r][k] = c;
    }
  }
}

}  // namespace velmora
