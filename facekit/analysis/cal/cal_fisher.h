// Fisher linear discriminant between two colour classes, each class given
// as three channel arrays of bytes.
#pragma once

// requires: n >= 1; c0, c1, c2 n bytes each; scatter 9 floats, mean 3.
// ensures:  mean = channel sums / n; scatter = sum of d d^T (not divided by n).
void cal_mkFisherMatrix(float* scatter, float* mean, int n, const unsigned char* c0,
                        const unsigned char* c1, const unsigned char* c2);

// requires: coef 3 floats; means 3 floats; scatters 9 floats.
// ensures:  coef = (S1 + S2)^-1 (m1 - m2) scaled by 1 / max(positive sum,
//           negative magnitude sum); the zero vector when S1 + S2 is
//           singular or that maximum is not positive.
void cal_fisher_coef(float* coef, const float* mean1, const float* mean2, const float* scatter1,
                     const float* scatter2);

// requires: c0..c2 and out n bytes each; s0..s2 m bytes each; coef 3 floats.
// ensures:  out = projections onto coef stretched to 0..255; returns
//           a * max(sample score) + (1 - a) * mean(sample score), or 0 when
//           m <= 0.
float cal_fisher_image2(float a, const float* coef, const unsigned char* c0, const unsigned char* c1,
                        const unsigned char* c2, unsigned char* out, int n, const unsigned char* s0,
                        const unsigned char* s1, const unsigned char* s2, int m);
