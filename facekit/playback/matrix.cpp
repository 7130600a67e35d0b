// Model-view matrix and 4 x 4 helpers (column-major).
#include "facekit/playback/matrix.h"

#include <cmath>
#include <cstring>

#include "facekit/playback/render_context.h"
#include "facekit/playback/shader.h"

namespace velmora {
namespace {

// Keeps the current model-view matrix and one saved copy as shared state. mkMtrx replaces the
// current matrix, mdMtrx multiplies a further pose onto it, and the shader sees neither until
// setMtrx is called. Saving is one level deep, so a second saveMtrx overwrites the first.
float g_mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float g_saved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Zero is handled apart to avoid dividing by it. 90 gives 360 / 90 = 4, then 2 pi / 4.
float radians(float degrees) { return degrees == 0.0f ? 0.0f : 2.0f * float(M_PI) / (360.0f / degrees); }

void postMultiply(float m[16], const float t[16]) {
  // The product needs its own buffer because multMtrx still reads its inputs while writing.
  float out[16];
  multMtrx(m, t, out);
  std::memcpy(m, out, sizeof out);
}

// Columns of R = Rz-style composition of the head: see mkMtrx.
void headRotation(float rx, float ry, float rz, float R[9]) {
  const float sx = std::sin(radians(rx)), cx = std::cos(radians(rx));
  const float sy = std::sin(radians(ry)), cy = std::cos(radians(ry));
  const float sz = std::sin(radians(rz)), cz = std::cos(radians(rz));
  // Each row of this text is one column of the matrix. With rz = 90 the x axis turns to -y, the
  // opposite sense to rotZMtrx, which turns it to +y.
  const float r[9] = {cy * cz, -cy * sz, sy,
                      cx * sz + sx * sy * cz, cx * cz - sx * sy * sz, -sx * cy,
                      sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy};
  std::memcpy(R, r, sizeof r);
}

// The 4 x 4 matrix of R (columns R0..R2), diagonal times k, translated by t
// minus R (a, b, c).
void pivotMatrix(const float R[9], float k, float a, float b, float c, const float t[3],
                 float m[16]) {
  std::memset(m, 0, 16 * sizeof(float));
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) m[4 * col + row] = R[3 * col + row];
  // Only the three diagonal entries are scaled, so with a rotation this is not a uniform zoom.
  m[0] *= k, m[5] *= k, m[10] *= k;
  for (int row = 0; row < 3; ++row)
    m[12 + row] = t[row] - (R[row] * a + R[3 + row] * b + R[6 + row] * c);
  m[15] = 1.0f;
}

}  // namespace

void saveMtrx() { std::memcpy(g_saved, g_mv, sizeof g_mv); }
void loadMtrx() { std::memcpy(g_mv, g_saved, sizeof g_mv); }
// Needs a current context, so vlInit must have succeeded first.
void setMtrx() { VlShaderCtl::SetModelViewMatrix(vlCurrentContext()->shader, g_mv); }
void getMtrx(float out[16]) { std::memcpy(out, g_mv, sizeof g_mv); }

void setIdentityMtrx(float m[16]) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void multMtrx(const float a[16], const float b[16], float out[16]) {
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      // Row of a times column of b: on a point, b acts first.
      for (int k = 0; k < 4; ++k) s += a[4 * k + row] * b[4 * col + k];
      out[4 * col + row] = s;
    }
}

void mkMtrx(float a, float b, float c, float rx, float ry, float rz, float tx, float ty, float tz) {
  float R[9];
  headRotation(rx, ry, rz, R);
  const float t[3] = {a + tx, b + ty, c + tz - kEyeDistance};
  // For tz = kEyeDistance + 0.5 the factor is 1.5 and the pivot's z target is c + 0.5.
  pivotMatrix(R, 1.0f + (tz - kEyeDistance), a, b, c, t, g_mv);
}

void mdMtrx(float a, float b, float c, float rx, float ry, float rz, float tx, float ty, float tz) {
  float R[9], local[16];
  headRotation(rx, ry, rz, R);
  // No eye distance here: all-zero angles and translation leave the matrix unchanged.
  const float t[3] = {a + tx, b + ty, c + tz};
  pivotMatrix(R, 1.0f, a, b, c, t, local);
  postMultiply(g_mv, local);
}

void transMtrx(float m[16], float x, float y, float z) {
  float t[16];
  setIdentityMtrx(t);
  t[12] = x, t[13] = y, t[14] = z;
  postMultiply(m, t);
}

void scaleMtrx(float m[16], float x, float y, float z) {
  float t[16];
  setIdentityMtrx(t);
  t[0] = x, t[5] = y, t[10] = z;
  postMultiply(m, t);
}

// Rotation by degrees in the plane of axes a and b (a towards b).
static void rotatePlane(float m[16], float degrees, int a, int b) {
  float t[16];
  setIdentityMtrx(t);
  const float s = std::sin(radians(degrees)), c = std::cos(radians(degrees));
  // For a = 0 and b = 1 this sets t[0] = c, t[1] = s, t[4] = -s and t[5] = c.
  t[5 * a] = c, t[4 * a + b] = s, t[4 * b + a] = -s, t[5 * b] = c;
  postMultiply(m, t);
}

void rotXMtrx(float m[16], float degrees) { rotatePlane(m, degrees, 1, 2); }
// The order is z towards x, which keeps all three rotations right-handed.
void rotYMtrx(float m[16], float degrees) { rotatePlane(m, degrees, 2, 0); }
void rotZMtrx(float m[16], float degrees) { rotatePlane(m, degrees, 0, 1); }

void applyMtrx(const float m[16], const float p[3], float out[3]) {
  // out must not be p, since each row reads all of p. The fourth row is ignored, so there is no
  // perspective divide.
  for (int row = 0; row < 3; ++row)
    out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
}

}  // namespace velmora
