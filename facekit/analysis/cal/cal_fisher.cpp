// Scatter matrices, discriminant coefficients and the projection image.
#include "facekit/analysis/cal/cal_fisher.h"

#include "facekit/analysis/cal/cal_geometry.h"
#include "facekit/contract.h"

// Works in two passes, because the deviations need the finished means. The scatter is nine floats
// row by row and symmetric, and is left undivided, so a class with more pixels weighs more when
// cal_fisher_coef adds the two classes' matrices.
void cal_mkFisherMatrix(float* scatter, float* mean, int n, const unsigned char* c0,
                        const unsigned char* c1, const unsigned char* c2) {
  VL_REQUIRE(scatter && mean && c0 && c1 && c2 && n >= 1, "n %d", n);
  if (n < 1) return;
  double sum[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    sum[0] += c0[i];
    sum[1] += c1[i];
    sum[2] += c2[i];
  }
  for (int c = 0; c < 3; ++c) mean[c] = static_cast<float>(sum[c] / n);
  // Products add up in double and are narrowed once at the end. With c0 = {10, 20} the mean is 15,
  // the deviations are -5 and 5, and scatter[0] is 50.
  double s[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const double d[3] = {c0[i] - mean[0], c1[i] - mean[1], c2[i] - mean[2]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) s[3 * r + c] += d[r] * d[c];
    }
  }
  for (int i = 0; i < 9; ++i) scatter[i] = static_cast<float>(s[i]);
}

void cal_fisher_coef(float* coef, const float* mean1, const float* mean2, const float* scatter1,
                     const float* scatter2) {
  VL_REQUIRE(coef && mean1 && mean2 && scatter1 && scatter2, "coef %p", (void*)coef);
  float within[9], inverse[9], diff[3];
  cal_add_matrix3x3(within, scatter1, scatter2);
  // A channel constant in both classes gives a zero row and ends here. With zero coefficients
  // cal_fisher_image2 writes an all-zero image.
  if (cal_invert_matrix3x3(inverse, within) != 0) {
    coef[0] = coef[1] = coef[2] = 0.0f;
    return;
  }
  cal_sub_vect3(diff, mean1, mean2);
  cal_mat_vect_mult3x3(coef, inverse, diff);
  // (2, -1, 1) has positive sum 3 and negative sum 1, so it is scaled by 1/3. Byte projections
  // then stay within about -255..255, well inside the start values of lo and hi in
  // cal_fisher_image2.
  float positive = 0.0f, negative = 0.0f;
  for (int c = 0; c < 3; ++c) {
    if (coef[c] > 0.0f) positive += coef[c];
    else negative -= coef[c];
  }
  const float largest = positive > negative ? positive : negative;
  const float scale = largest > 0.0f ? 1.0f / largest : 0.0f;
  for (int c = 0; c < 3; ++c) coef[c] *= scale;
}

float cal_fisher_image2(float a, const float* coef, const unsigned char* c0, const unsigned char* c1,
                        const unsigned char* c2, unsigned char* out, int n, const unsigned char* s0,
                        const unsigned char* s1, const unsigned char* s2, int m) {
  VL_REQUIRE(coef && (n <= 0 || (c0 && c1 && c2 && out)) && (m <= 0 || (s0 && s1 && s2)), "n %d m %d", n, m);
  float lo = 1000000.0f, hi = -1000000.0f;
  for (int i = 0; i < n; ++i) {
    const float v = c0[i] * coef[0] + c1[i] * coef[1] + c2[i] * coef[2];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  // A flat projection would divide by zero; gain 1 maps it to 0. With lo -20 and hi 82 the gain is
  // 2.5, and a projection of 0 becomes 50.
  const float gain = hi == lo ? 1.0f : 255.0f / (hi - lo);
  for (int i = 0; i < n; ++i) {
    float v = (c0[i] * coef[0] + c1[i] * coef[1] + c2[i] * coef[2] - lo) * gain;
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    out[i] = static_cast<unsigned char>(v);
  }
  if (m <= 0) return 0.0f;
  float best = -10000.0f, sum = 0.0f;
  for (int j = 0; j < m; ++j) {
    // Samples use the pixels' lo and gain, so that scores and image share one scale; samples
    // outside the pixels' range are cut to 0 or 255.
    float u = (s0[j] * coef[0] + s1[j] * coef[1] + s2[j] * coef[2] - lo) * gain;
    u = u < 0.0f ? 0.0f : (u > 255.0f ? 255.0f : u);
    if (u > best) best = u;
    sum += u;
  }
  return a * best + (1.0f - a) * sum / static_cast<float>(m);
}
