// The face drawing pass: expression weights to a deformed grid, the head
// pose (weighted on the processor for the skin, on the GPU for the other
// layers) and the layers in order: mouth interior, mouth line, skin,
// contact-lens irises, eyelids with their shadows, inner region, beards,
// overlay, eyelid lines. Face-texture space 0..1 (y up); drawing units
// 4 p - 2. Every piece of GL state the pass changes is put back when it
// returns.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "facekit/playback/face.h"
#include "facekit/playback/gl_state.h"
#include "facekit/playback/hige.h"
#include "facekit/playback/matrix.h"
#include "facekit/playback/mesh.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/render_grid.h"
#include "facekit/playback/shader.h"
#include "facekit/contract.h"

namespace velmora {
namespace {

// Draws a face from its pose, or its skin texture as a background. vlDraw eases the weights,
// deforms the grid into P1 for the outer layers and P2 for the inner region, sets the head matrix
// and then draws the layers in order. Lids and lines are placed through P1 by deformPointsByGrid,
// so the grid must be deformed first. The overlay reuses the positions that the skin step leaves
// in scratch[1]. Layers that need another matrix save the head matrix and load it again.
constexpr float kActiveWeight = 0.01f;
// Must match the rows 0 to 8 that drawEyelid fills, as it sizes the point buffer there.
constexpr int kMaxEyelidRows = 9;
constexpr int kMouthPatchColumns = 8, kMouthPatchRows = 4;

// Maps 0..1 to -2..2, with 0.5 at the origin.
float toDrawing(float p) { return 4.0f * p - 2.0f; }

void meshColour(vlMesh* m, float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  vlSetMeshColor(vlCurrentContext(), m, c);
}

// Draws mesh with texture id when the face has it.
void drawWith(tag_vlFace* f, int id, vlMesh* mesh) {
  vlSetTexture(vlCurrentContext(), f->textures[id]);
  if (f->textures[id]) vlDrawMesh(vlCurrentContext(), mesh);
}

// Fills weightBuf for deformGrid and sums the weights, each times its expression's value, into Hv,
// which vlDraw uses to shift the mouth back patch. An expression not enabled keeps its raw weight,
// which is not clamped.
void easedWeights(tag_vlFace* f) {
  f->Hv = 0.0f;
  for (int i = 0; i < f->exprCount; ++i) {
    const float w = f->pose.weights[i];
    const float e = f->expressions[i].enabled == 1 ? calTime(w) : w;
    f->weightBuf[i] = e;
    f->Hv += e * f->expressions[i].value;
  }
}

void eyeAreaMove(tag_vlFace* f, int side, float gx, float gy, float* p1) {
  const CharaSegment& eye = f->chara.segments[1 + side];
  const float cx = (eye.xy[0][0] + eye.xy[3][0]) / 2;
  const float cy = (eye.xy[1][1] + eye.xy[2][1] + eye.xy[4][1] + eye.xy[5][1]) / 4;
  const float F = 26.0f * f->chara.tail[12 + side];
  // A size of 0 would be a divisor below.
  if (F == 0.0f) return;
  const float sx = (gx - cx) / F, sy = (gy - cy) / F;
  // A cheap box test drops most far vertices before the square root. The limit 0.1 of 26 times the
  // tail value is a reach of 2.6 times that value.
  if (std::fabs(sx) > 0.1f || std::fabs(sy) > 0.1f) return;
  const float d = 10.0f * std::sqrt(sx * sx + sy * sy);
  if (d >= 1.0f) return;
  // The pull is 0.4 at the eye's centre and falls to 0 at d = 1, so the moved area joins the still
  // skin without a seam.
  const float t = 0.4f * (0.5f * calTime(1.0f - d) + 0.5f * std::sqrt(1.0f - d * d));
  p1[0] += 0.3f * f->pose.look[side][0] * t;
  p1[1] += 0.3f * f->pose.look[side][1] * t;
}

// Each vertex starts at its rest knot and adds the weighted effects of the active expressions.
// Weights below 0.01, negative ones included, are skipped. The x and y of P1 and P2 are written;
// their third component is left untouched.
void deformGrid(tag_vlFace* f) {
  const vlBaseMesh& g = vlGrid();
  const int V = vlGridVertices();
  int active[kMaxExpressions], n = 0;
  for (int e = 0; e < f->exprCount; ++e)
    if (f->weightBuf[e] >= kActiveWeight) active[n++] = e;
  for (int i = 0; i <= g.rows; ++i)
    for (int j = 0; j <= g.columns; ++j) {
      const int v = i * (g.columns + 1) + j;
      const float gx = g.colKnots[j], gy = g.rowKnots[i];
      float p1[2] = {gx, gy}, p2[2] = {gx, gy};
      for (int k = 0; k < n; ++k) {
        const float w = f->weightBuf[active[k]];
        const float* e = exprEffect(f, active[k], v, V);
        p1[0] += w * e[0], p1[1] += w * e[1];
        p2[0] += w * e[2], p2[1] += w * e[3];
      }
      // Vertices on the grid's border are kept out of the eye movement.
      if (i > 0 && j > 0 && i < g.rows && j < g.columns) {
        eyeAreaMove(f, 0, gx, gy, p1);
        eyeAreaMove(f, 1, gx, gy, p1);
      }
      f->P1[3 * v] = p1[0], f->P1[3 * v + 1] = p1[1];
      f->P2[3 * v] = p2[0], f->P2[3 * v + 1] = p2[1];
    }
}

// Leaves the head matrix current; the later layers rely on it.
void headMatrix(const tag_vlFace* f) {
  const vlPose& p = f->pose;
  mkMtrx(f->pivot[0], f->pivot[1], -f->zf, p.rotation[0], p.rotation[1], p.rotation[2], p.translation[0],
         p.translation[1] - 0.01f, p.translation[2] + kEyeDistance);
  setMtrx();
}

void drawFacePatch(tag_vlFace* f, int id, float offset, float zOffset) {
  if (!f->textures[id]) return;
  const float* r = f->faceRect;
  // The patch scales with the face: an eye distance of 0.2 gives a width of 1 drawing unit, and an
  // eye-to-mouth distance of 0.22 a height of 1.
  const float W = (r[kEye0X] - r[kEye1X]) / 0.2f, H = (r[kEye1Y] - r[kMouthAY]) / 0.22f;
  const float cx = toDrawing(f->chara.tail[4]), cy = toDrawing(f->chara.tail[5]);
  const float ca = std::cos(f->angle), sa = std::sin(f->angle);
  float* out = f->scratch[0];
  for (int i = 0; i <= kMouthPatchRows; ++i)
    for (int j = 0; j <= kMouthPatchColumns; ++j) {
      const float u = -W / 2 + W * float(j) / kMouthPatchColumns, vv = H / 2 - H * float(i) / kMouthPatchRows;
      // The patch is turned by the face's angle, and the offset moves it along its own turned up
      // axis, not along the screen's.
      const float x = cx + u * ca - vv * sa - offset * sa;
      const float y = cy + vv * ca + u * sa + offset * ca;
      // The depth map is read in 0..1 space, so the drawing units are mapped back. A sample of 0
      // becomes depth -zf and 255 becomes +zf, before zOffset.
      const float s = sampleDepthNearest(f, (x + 2) / 4, (y + 2) / 4);
      *out++ = x;
      *out++ = y;
      *out++ = -f->zf + 2 * f->zf * s / 255.0f + zOffset;
    }
  vlSetMeshPosition(vlCurrentContext(), f->mesh.mouthPatch, f->scratch[0]);
  drawWith(f, id, f->mesh.mouthPatch);
}

// Projects points onto the grid, then to drawing units (y shifted by dy, z by dz).
void placePoints(tag_vlFace* f, float* points, int count, float dy, float dz) {
  // The grid works in 0..1 space, so this must come before the change to drawing units. It also
  // overwrites z, which is why dz is added afterwards.
  deformPointsByGrid(f, points, count);
  for (int k = 0; k < count; ++k) {
    points[3 * k] = toDrawing(points[3 * k]);
    points[3 * k + 1] = toDrawing(points[3 * k + 1]) + dy;
    points[3 * k + 2] += dz;
  }
}

void drawMouthLine(tag_vlFace* f) {
  if (!f->textures[kTexLines]) return;
  const CharaSegment& m = f->chara.segments[3];
  float pts[10 * 3];
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 5; ++k) {
      float* p = pts + 3 * (5 * row + k);
      p[0] = m.xy[k][0];
      // The mouth's five points become a strip reaching 0.02 to either side of them.
      p[1] = m.xy[k][1] + (row == 0 ? 0.02f : -0.02f);
      p[2] = 0.0f;
    }
  placePoints(f, pts, 10, 0.0f, -0.06f * f->zf);
  vlSetMeshPosition(vlCurrentContext(), f->mesh.mouthLine, pts);
  drawWith(f, kTexLines, f->mesh.mouthLine);
}

void drawFaceSkin(tag_vlFace* f) {
  const int V = vlGridVertices();
  float M[16];
  // Expects the matrix made by headMatrix to be current.
  getMtrx(M);
  float* out = f->scratch[1];
  for (int v = 0; v < V; ++v) {
    const float p[3] = {toDrawing(f->P1[3 * v]), toDrawing(f->P1[3 * v + 1]), f->z[v]};
    const float e = f->headWeight[v];
    float q[3] = {p[0], p[1], p[2] - kEyeDistance};
    // headWeight blends each vertex between staying still and following the head: 0.25 keeps three
    // quarters of the still position. Weights near 0 or 1 skip the work that would not show.
    if (e > 0.001f) {
      float mp[3];
      applyMtrx(M, p, mp);
      if (e >= 0.999f) std::memcpy(q, mp, sizeof q);
      else
        for (int k = 0; k < 3; ++k) q[k] = (1 - e) * q[k] + e * mp[k];
    }
    std::memcpy(out + 3 * v, q, sizeof q);
  }
  vlSetMeshPosition(vlCurrentContext(), f->mesh.gridA, out);
  meshColour(f->mesh.gridA, 1, 1, 1, 1);
  saveMtrx();
  // The vertices already carry the head pose, so the head matrix would apply it twice. It is
  // loaded again below for the layers that follow.
  mkMtrx(0, 0, 0, 0, 0, 0, 0, 0, kEyeDistance);
  setMtrx();
  drawWith(f, kTexSkin, f->mesh.gridA);
  loadMtrx();
  setMtrx();
}

void drawIrises(tag_vlFace* f) {
  if (!contactMode() || !f->eyeMode) return;
  for (int side = 0; side < 2; ++side) {
    const float* look = f->pose.look[side];
    const float r = f->chara.tail[12 + side];
    saveMtrx();
    // The iris sits at its stored centre plus half the look offset; vlDraw sets the depth in
    // look[2] beforehand.
    mdMtrx(0, 0, 0, 0, 0, 0, toDrawing(f->chara.tail[2 * side]) + 0.5f * look[0],
           toDrawing(f->chara.tail[2 * side + 1]) + 0.5f * look[1], look[2]);
    setMtrx();
    // A square of side 16 r around the iris centre.
    const float quad[12] = {-8 * r, 8 * r, 0, 8 * r, 8 * r, 0, -8 * r, -8 * r, 0, 8 * r, -8 * r, 0};
    vlMesh* mesh = f->mesh.quads[5 * side];
    vlSetMeshPosition(vlCurrentContext(), mesh, quad);
    const float(*xy)[2] = f->chara.segments[16 + side].xy;
    // The tint comes from the spare slots of the eyelid segment, right after the eyelid
    // parameters.
    meshColour(mesh, xy[kEyelidParamSlot + 1][1], xy[kEyelidParamSlot + 2][0], xy[kEyelidParamSlot + 2][1], 1);
    drawWith(f, kTexIris, mesh);
    loadMtrx();
    setMtrx();
  }
}

// Rows of n points P + (Q - P) d.
void lidRow(const CharaSegment& s, int n, float d, float* out) {
  // Points 0 to n - 1 form line P and points n to 2n - 1 line Q. d = 0 lies on P and 1 on Q, and
  // values outside extend past them: P at 0.6, Q at 0.5 and d = -0.4 give 0.64.
  for (int k = 0; k < n; ++k) {
    out[3 * k] = s.xy[k][0] + (s.xy[n + k][0] - s.xy[k][0]) * d;
    out[3 * k + 1] = s.xy[k][1] + (s.xy[n + k][1] - s.xy[k][1]) * d;
    out[3 * k + 2] = 0.0f;
  }
}

void drawEyelid(tag_vlFace* f, int side, float blink, float alpha, float close) {
  const CharaSegment& s = f->chara.segments[16 + side];
  const int n = eyelidPoints(f, side);
  const float a = eyelidParams(f, side)[0], b = eyelidParams(f, side)[1], c = 1.8f;
  // The blink closes what the closure leaves open: close 0.5 and blink 0.4 give 0.7, and fl 0.665.
  // At full closure fl is 0.95, the same place as row 7 below, so the two lid edges meet.
  const float closure = close + (1 - close) * blink, fl = 0.95f * closure;
  float pts[kMaxEyelidRows * kMaxEyelidLine * 3];
  lidRow(s, n, -0.4f, pts);
  // Rows 1 to 5 lie at sevenths of the way from -b to fl - a, so they stretch as the lid comes
  // down.
  for (int r = 1; r <= 5; ++r) lidRow(s, n, float(r) / 7.0f * (b + fl - a) - b, pts + 3 * n * r);
  lidRow(s, n, fl, pts + 3 * n * 6);
  lidRow(s, n, 1.0f - 0.05f * closure, pts + 3 * n * 7);
  lidRow(s, n, 1.0f + c, pts + 3 * n * 8);
  placePoints(f, pts, 9 * n, 0.0f, 0.0f);
  vlMesh* mesh = f->mesh.eyelid[side];
  vlSetMeshPosition(vlCurrentContext(), mesh, pts);
  meshColour(mesh, 1, 1, 1, alpha);
  drawWith(f, kTexEyelid, mesh);
}

void drawEyelidShadow(tag_vlFace* f, int side, float blink, float alpha, float close) {
  const CharaSegment& s = f->chara.segments[16 + side];
  const int n = eyelidPoints(f, side);
  const float a = eyelidParams(f, side)[0], b = eyelidParams(f, side)[1];
  // fl enters the rows at a tenth of its size, so the shadow moves far less than the lid. With the
  // eye open, the rows run from -b four sixths of the way to -a.
  const float fl = 0.95f * (close + (1 - close) * blink);
  float pts[5 * kMaxEyelidLine * 3];
  for (int r = 0; r < 5; ++r)
    lidRow(s, n, 0.1f * fl - b + float(r) / 6.0f * (b - a + 0.1f * fl), pts + 3 * n * r);
  placePoints(f, pts, 5 * n, 0.0f, 0.0f);
  vlMesh* mesh = f->mesh.eyelidShadow[side];
  vlSetMeshPosition(vlCurrentContext(), mesh, pts);
  meshColour(mesh, 1, 1, 1, alpha);
  drawWith(f, kTexEyelid, mesh);
}

void drawEyelids(tag_vlFace* f) {
  if (!f->textures[kTexEyelid]) return;
  const vlPose& p = f->pose;
  for (int k = 0; k < 4; ++k) {
    // Pass k uses blink sample k with its own alpha, blending a moving lid over its recent path.
    // Both lids of a pass come before both shadows.
    for (int side = 0; side < 2; ++side) drawEyelid(f, side, p.blink[side][k], p.alpha[side][k], p.close[side]);
    for (int side = 0; side < 2; ++side)
      drawEyelidShadow(f, side, p.blink[side][k], p.alpha[side][k], p.close[side]);
  }
}

void drawInnerRegion(tag_vlFace* f) {
  if (!f->mesh.inner) return;
  const int stride = vlGridColumns() + 1;
  float* out = f->scratch[2];
  // Copies the inner rectangle row by row, both ends included, from P2, which the eye movement
  // does not touch.
  for (int i = f->innerY0; i <= f->innerY1; ++i)
    for (int j = f->innerX0; j <= f->innerX1; ++j) {
      const int v = i * stride + j;
      *out++ = toDrawing(f->P2[3 * v]);
      *out++ = toDrawing(f->P2[3 * v + 1]);
      *out++ = f->z[v];
    }
  vlSetMeshPosition(vlCurrentContext(), f->mesh.inner, f->scratch[2]);
  drawWith(f, kTexInner, f->mesh.inner);
}

void drawOverlay(tag_vlFace* f) {
  if (!f->textures[kTexOverlay]) return;
  saveMtrx();
  mkMtrx(0, 0, 0, 0, 0, 0, 0, 0, kEyeDistance);
  setMtrx();
  // Needs drawFaceSkin to have run in the same draw, and nothing to have written scratch[1] since.
  vlSetMeshPosition(vlCurrentContext(), f->mesh.gridA, f->scratch[1]);
  drawWith(f, kTexOverlay, f->mesh.gridA);
  loadMtrx();
  setMtrx();
}

void drawEyelidLine(tag_vlFace* f, int side) {
  const CharaSegment& s = f->chara.segments[16 + side];
  const int n = eyelidPoints(f, side);
  const vlPose& p = f->pose;
  const float close = p.close[side];
  const float bb = 0.95f * (close + (1 - close) * p.blink[side][0]);
  // The signed distance between the lines at their middle points sets the thickness, so the line
  // scales with the eye.
  const float c = s.xy[n / 2][1], d = s.xy[n + n / 2][1];
  float pts[2 * kMaxEyelidLine * 3];
  for (int i = 0; i < n; ++i) {
    const float* P = s.xy[i];
    const float* Q = s.xy[n + i];
    const float x = P[0] + (Q[0] - P[0]) * bb;
    float* r0 = pts + 3 * i;
    float* r1 = pts + 3 * (n + i);
    r0[0] = r1[0] = x;
    // The first edge moves from a fifth of the opening beyond P to exactly Q as bb goes from 0 to
    // 1, while the second stays 0.4 of the opening past the moving lid.
    r0[1] = P[1] + 0.2f * (d - c) + (Q[1] - P[1] - 0.2f * (d - c)) * bb;
    r1[1] = P[1] + bb * (Q[1] - P[1]) + 0.4f * (d - c);
    r0[2] = r1[2] = 0.0f;
  }
  placePoints(f, pts, 2 * n, 0.01f, 0.0f);
  vlMesh* mesh = f->mesh.eyelidLine[side];
  vlSetMeshPosition(vlCurrentContext(), mesh, pts);
  // The line fades in with closure: invisible on an open eye, and at bb = 0.95 about 0.8 of the
  // pass alpha.
  meshColour(mesh, 1, 1, 1, p.alpha[side][0] * 0.8f * calTime(bb));
  drawWith(f, kTexLines, mesh);
}

bool validViewport(int w, int h) {
  if (w >= 1 && h >= 1) return true;
  vlSetError(kVlErrParam);
  return false;
}

// The face's shader made the context's and used.
vlRenderingContext* useFaceShader(tag_vlFace* f) {
  vlRenderingContext* c = vlCurrentContext();
  vlSetShader(c, f->shader);
  VlShaderCtl::UseShader(f->shader);
  return c;
}

}  // namespace

// Moves points of 0..1 space along with the deformed grid, taking the displacement between the
// four surrounding vertices, and sets z from the depth map. P1 must hold the current deformation.
void deformPointsByGrid(tag_vlFace* f, float* points, int count) {
  VL_REQUIRE(count >= 0 && (count == 0 || points), "count %d, points %p", count, static_cast<void*>(points));
  const vlBaseMesh& g = vlGrid();
  const int stride = g.columns + 1;
  for (int n = 0; n < count; ++n) {
    float* p = points + 3 * n;
    // The clamped copies serve the lookups alone. A point outside the grid keeps its own position
    // and takes the displacement of the nearest edge.
    const float cx = std::clamp(p[0], 0.0f, 1.0f), cy = std::clamp(p[1], 0.0f, 1.0f);
    p[2] = 2 * f->zf * sampleDepthNearest(f, cx, cy) / 255.0f - f->zf;
    const int k = getXIndex(cx), i = getYIndex(cy);
    const float kw = g.colKnots[k + 1] - g.colKnots[k], kh = g.rowKnots[i] - g.rowKnots[i + 1];
    const float t = kw > 0 ? (cx - g.colKnots[k]) / kw : 0.0f;
    // Row knots fall as the index rises, so u is measured up from row i + 1.
    const float u = kh > 0 ? (cy - g.rowKnots[i + 1]) / kh : 0.0f;
    auto disp = [&](int row, int col, int axis) {
      const int v = row * stride + col;
      return f->P1[3 * v + axis] - (axis == 0 ? g.colKnots[col] : g.rowKnots[row]);
    };
    // At t = u = 0.5 each corner counts a quarter. Both factors were fixed above, so changing x
    // first does not disturb y.
    for (int axis = 0; axis < 2; ++axis)
      p[axis] += t * u * disp(i, k + 1, axis) + (1 - t) * u * disp(i, k, axis) +
                 (1 - t) * (1 - u) * disp(i + 1, k, axis) + t * (1 - u) * disp(i + 1, k + 1, axis);
  }
}

int vlDraw(tag_vlFace* f, int x, int y, int w, int h) {
  if (!validViewport(w, h)) return 0;
  // Puts the GL state back when the function returns.
  ScopedGlState restore;
  vlRenderingContext* c = useFaceShader(f);
  vlSetViewport(c, x, y, w, h);
  vlSetBlendingSwitch(c, 1, 0);
  // Order matters: deformGrid reads the eased weights, and the first mouth patch needs both Hv and
  // the head matrix.
  easedWeights(f);
  deformGrid(f);
  headMatrix(f);
  const float eyeY = (f->faceRect[kEye0Y] + f->faceRect[kEye1Y]) / 2;
  drawFacePatch(f, kTexMouthBack, eyeY * f->Hv - 0.005f, -0.08f * f->zf);
  drawFacePatch(f, kTexMouthFront, 0.0f, -0.02f * f->zf);
  // The animator writes just the first two look components, so the iris depth is filled in here
  // before drawIrises reads it.
  f->pose.look[0][2] = f->pose.look[1][2] = f->zf / 2;
  drawMouthLine(f);
  vlSetBlendingSwitch(c, 1, 0);
  drawFaceSkin(f);
  drawIrises(f);
  vlSetBlendingSwitch(c, 1, 0);
  if (vlFlagA()) drawEyelids(f);
  // The beards are drawn only when the face has an inner texture.
  if (f->textures[kTexInner]) {
    drawInnerRegion(f);
    drawHige(f->beards, f);
  }
  drawOverlay(f);
  if (f->textures[kTexLines])
    for (int side = 0; side < 2; ++side) drawEyelidLine(f, side);
  vlSetBlendingSwitch(c, 1, 0);
  vlSetTexture(c, nullptr);
  return 1;
}

int vlDrawBackground(tag_vlFace* f, int x, int y, int w, int h) {
  if (!validViewport(w, h)) return 0;
  ScopedGlState restore;
  vlRenderingContext* c = useFaceShader(f);
  // Twice the size around the same centre: x = 0 and w = 400 give a viewport from -200 to 600.
  vlSetViewport(c, x - w / 2, y - h / 2, 2 * w, 2 * h);
  mkMtrx(0, 0, 0, 0, 0, 0, 0, 0, kEyeDistance);
  setMtrx();
  // The background replaces what lies beneath it, so blending is off.
  vlSetBlendingSwitch(c, 0, 0);
  vlSetTexture(c, f->textures[kTexSkin]);
  vlDrawMesh(c, f->mesh.background);
  vlSetTexture(c, nullptr);
  return 1;
}

}  // namespace velmora
