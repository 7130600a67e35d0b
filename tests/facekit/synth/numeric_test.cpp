/*
 * Checks the numeric helpers on small inputs with results worked out by hand: the eigen solver for
 * symmetric 3 x 3 matrices, the sort of its output, a vector with a chosen index range, and
 * one-dimensional k-means. Matrices are written as plain 0-based arrays and copied into a wrapper
 * with the 1-based row pointers the solver takes. Results stay 1-based, so the checks shift by one
 * when they meet the input again. Clustering runs that have data seed srand48 first, which makes
 * them repeatable.
 */
#include "facekit/synth/kmeans.h"
#include "facekit/synth/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using velmora::eigsrt;
using velmora::jacobi;
using velmora::KMSolve;

// A 3 x 3 matrix with 1-based row pointers.
struct Matrix3 {
  // Row 0 and column 0 are padding: m[0][0] lands in rows[1][1], and rows[0] stays null.
  float store[4][4] = {};
  float* rows[4] = {nullptr, store[1], store[2], store[3]};
  explicit Matrix3(const float (&m)[3][3]) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) store[i + 1][j + 1] = m[i][j];
  }
  Matrix3() = default;
};

// After a successful decompose, d[1..3] descends and column k of v belongs to d[k]. With result 0
// nothing has been sorted.
struct Decomposition {
  float d[4] = {};
  Matrix3 v;
  int rotations = -1;
  int result = 0;
};

Decomposition decompose(const float (&m)[3][3]) {
  Matrix3 a(m);
  Decomposition out;
  out.result = jacobi(a.rows, 3, out.d, out.v.rows, &out.rotations);
  if (out.result) eigsrt(out.d, out.v.rows, 3);
  return out;
}

TEST(Jacobi, DiagonalMatrixNeedsNoRotation) {
  const float m[3][3] = {{2, 0, 0}, {0, 5, 0}, {0, 0, -1}};
  Matrix3 a(m), v;
  float d[4];
  // Starting from -1 means the 0 expected below must have been written by jacobi.
  int rotations = -1;
  ASSERT_EQ(jacobi(a.rows, 3, d, v.rows, &rotations), 1);
  EXPECT_EQ(rotations, 0);
  EXPECT_FLOAT_EQ(d[1], 2);
  EXPECT_FLOAT_EQ(d[2], 5);
  EXPECT_FLOAT_EQ(d[3], -1);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(v.rows[i][j], i == j ? 1.0f : 0.0f);
}

struct KnownCase {
  float m[3][3];
  float eigenvalues[3];  // descending
};

const KnownCase kKnown[] = {
    {{{2, 1, 0}, {1, 2, 0}, {0, 0, 3}}, {3, 3, 1}},  // a tie
    {{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}, {3.4142136f, 2.0f, 0.5857864f}},
    {{{4, 1, 2}, {1, 3, 0}, {2, 0, 5}}, {0, 0, 0}},  // only A v = lambda v checked
    {{{1e-3f, 2e-4f, 0}, {2e-4f, 5e-4f, 1e-4f}, {0, 1e-4f, 2e-4f}}, {0, 0, 0}},
};

TEST(Jacobi, KnownSymmetricMatricesGiveOrthonormalEigenvectors) {
  for (const KnownCase& c : kKnown) {
    const Decomposition r = decompose(c.m);
    ASSERT_EQ(r.result, 1);
    EXPECT_GE(r.d[1], r.d[2]);
    EXPECT_GE(r.d[2], r.d[3]);
    // A leading 0 marks a case without expected values; the listed ones start at 3 or above.
    if (c.eigenvalues[0] != 0) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.d[k + 1], c.eigenvalues[k], 1e-5);
    }
    // The largest eigenvalue scales the tolerance, so the matrix with entries near 1e-3 is held to
    // about 1e-8 instead of passing trivially.
    const float scale = std::fabs(r.d[1]);
    for (int k = 1; k <= 3; ++k) {
      for (int i = 0; i < 3; ++i) {  // (A v)_i = lambda v_i
        float av = 0;
        for (int j = 0; j < 3; ++j) av += c.m[i][j] * r.v.rows[j + 1][k];
        EXPECT_NEAR(av, r.d[k] * r.v.rows[i + 1][k], 1e-5f * scale);
      }
      for (int l = 1; l <= 3; ++l) {
        float dot = 0;
        for (int i = 1; i <= 3; ++i) dot += r.v.rows[i][k] * r.v.rows[i][l];
        EXPECT_NEAR(dot, k == l ? 1.0f : 0.0f, 1e-5);
      }
    }
  }
}

TEST(Jacobi, NonFiniteMatrixIsAnErrorNotAnExit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float m[3][3] = {{1, nan, 0}, {nan, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(decompose(m).result, 0);
}

TEST(Eigsrt, SortsDescendingAndMovesColumnsTakingTheLaterOfEqualValues) {
  struct Case {
    float d[3];
    float sorted[3];
    int columnFrom[3];  // which original column ends up at each place
  };
  // In the second case both 2s tie for first place; taking the later one swaps columns 1 and 3,
  // giving 3, 2, 1, where a strict comparison would give 2, 3, 1.
  const Case cases[] = {{{1, 3, 2}, {3, 2, 1}, {2, 3, 1}}, {{1, 2, 2}, {2, 2, 1}, {3, 2, 1}}};
  for (const Case& c : cases) {
    float d[4] = {0, c.d[0], c.d[1], c.d[2]};
    Matrix3 v;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) v.rows[i][j] = float(10 * j + i);  // column j marked by 10 j
    eigsrt(d, v.rows, 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(d[k + 1], c.sorted[k]);
      EXPECT_FLOAT_EQ(v.rows[1][k + 1], float(10 * c.columnFrom[k] + 1)) << k;
    }
  }
}

TEST(NumericVector, CoversItsIndexRange) {
  float* v = velmora::vector(1, 5);
  ASSERT_NE(v, nullptr);
  for (int i = 1; i <= 5; ++i) v[i] = float(i);
  EXPECT_FLOAT_EQ(v[5], 5.0f);
  velmora::free_vector(v, 1, 5);
}

TEST(KMeans, EqualDataKeepsBothCentresThere) {
  const float data[5] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
  float centres[2];
  int labels[5];
  srand48(1);
  ASSERT_EQ(KMSolve(centres, labels, 2, 0.0001f, 5, data, 20), 1);
  EXPECT_FLOAT_EQ(centres[0], 0.25f);
  EXPECT_FLOAT_EQ(centres[1], 0.25f);
  for (int l : labels) EXPECT_EQ(l, 0);
}

TEST(KMeans, TwoClustersFoundForEverySeed) {
  const float data[4] = {0, 0, 10, 10};
  for (long seed : {1L, 2L, 42L, 1234L}) {
    float centres[2];
    int labels[4];
    srand48(seed);
    ASSERT_EQ(KMSolve(centres, labels, 2, 0.0001f, 4, data, 20), 1);
    // Which centre ends up low depends on the seed, so the pair is ordered before comparing.
    const float lo = std::fmin(centres[0], centres[1]), hi = std::fmax(centres[0], centres[1]);
    EXPECT_FLOAT_EQ(lo, 0.0f) << seed;
    EXPECT_FLOAT_EQ(hi, 10.0f) << seed;
    EXPECT_EQ(labels[0], labels[1]);
    EXPECT_EQ(labels[2], labels[3]);
    EXPECT_NE(labels[0], labels[2]);
    EXPECT_FLOAT_EQ(centres[labels[2]], 10.0f);
  }
  float centres[2];
  int labels[1];
  // No data is reported as 0 rather than as a clustering.
  EXPECT_EQ(KMSolve(centres, labels, 2, 0.0001f, 0, data, 20), 0);
}

}  // namespace
