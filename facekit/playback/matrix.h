// The hand-kept model-view matrix MVMat (16 floats, column-major as GL takes
// it) with one saved copy, the head matrix builders and 4 x 4 helpers. All
// helpers post-multiply: M = M x T. Angles are in degrees.
#pragma once

namespace velmora {

// z of the eye: a head translation z of this value means no zoom.
constexpr float kEyeDistance = 9.021417f;

void saveMtrx();
void loadMtrx();
// Sends MVMat to the current shader's model-view matrix.
void setMtrx();
void getMtrx(float out[16]);
void setIdentityMtrx(float m[16]);
void multMtrx(const float a[16], const float b[16], float out[16]);

// MVMat := rotation R (x, then y, then z) about the pivot (a, b, c) with the
// translation (tx, ty, tz - kEyeDistance); the diagonal of R is scaled by
// k = 1 + (tz - kEyeDistance). mkMtrx(0,0,0, 0,0,0, 0,0,kEyeDistance) is
// the identity.
void mkMtrx(float a, float b, float c, float rx, float ry, float rz, float tx, float ty, float tz);
// MVMat := MVMat x (R about (a, b, c), then translated by (tx, ty, tz)).
void mdMtrx(float a, float b, float c, float rx, float ry, float rz, float tx, float ty, float tz);

void transMtrx(float m[16], float x, float y, float z);
void scaleMtrx(float m[16], float x, float y, float z);
void rotXMtrx(float m[16], float degrees);
void rotYMtrx(float m[16], float degrees);
void rotZMtrx(float m[16], float degrees);

// p := M (x, y, z, 1), the first three components.
void applyMtrx(const float m[16], const float p[3], float out[3]);

}  // namespace velmora
