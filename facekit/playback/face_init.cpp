// Face initialisation: rectangles, depth and head weight of every grid
// vertex, the face's meshes, the expressions' deformation fields and the
// neck pivot. Face-texture space, y up; maps are sampled with row 0 at the
// bottom.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/playback/face.h"
#include "facekit/playback/mesh.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/render_grid.h"

namespace velmora {
namespace {

// Divisor of the squared, scaled distance in the falloff: an effect drops to 1/e at a distance of
// about 0.057 when its size is 1.
constexpr float kEffectSpread = 0.0032f;
constexpr float kEyelidSpreadType1 = 1.8f;

struct Pt {
  float x, y;
};
Pt rectPoint(const float* r, int k) { return {r[2 * k], r[2 * k + 1]}; }
enum { kEye0 = 0, kEye1 = 1, kMouthB = 2, kMouthA = 3 };

void meanOf(const CharaSegment& s, float* x, float* y) {
  *x = *y = 0;
  for (int k = 0; k < s.count; ++k) *x += s.xy[k][0], *y += s.xy[k][1];
  if (s.count > 0) *x /= float(s.count), *y /= float(s.count);
}

// Eyes are the means of their outlines, mouth ends the last (B) and first (A) points of segment 3.
// The element order must match tmplRect, since entryFrame reads both with the same indices.
// recordFits guarantees the mouth has points to index.
void faceRectangle(tag_vlFace* f) {
  const CharaSegment* s = f->chara.segments;
  meanOf(s[1], &f->faceRect[kEye0X], &f->faceRect[kEye0Y]);
  meanOf(s[2], &f->faceRect[kEye1X], &f->faceRect[kEye1Y]);
  f->faceRect[kMouthBX] = s[3].xy[s[3].count - 1][0];
  f->faceRect[kMouthBY] = s[3].xy[s[3].count - 1][1];
  f->faceRect[kMouthAX] = s[3].xy[0][0];
  f->faceRect[kMouthAY] = s[3].xy[0][1];
}

void sampleGrid(tag_vlFace* f) {
  const vlBaseMesh& g = vlGrid();
  for (int i = 0; i <= g.rows; ++i)
    for (int j = 0; j <= g.columns; ++j) {
      const int v = i * (g.columns + 1) + j;
      const float u = g.colKnots[j], w = g.rowKnots[i];
      f->texcoords[2 * v] = u;
      f->texcoords[2 * v + 1] = w;
      // Maps the byte range onto -zf..zf: 0 gives -zf, 255 gives zf. A map that was not set
      // samples as 0, which puts every vertex at -zf with head weight 0.
      f->z[v] = 2.0f * f->zf * sampleMapBilinear(f, 0, u, w) / 255.0f - f->zf;
      f->headWeight[v] = sampleMapBilinear(f, 1, u, w) / 255.0f;
      f->P1[3 * v] = f->P2[3 * v] = u;
      f->P1[3 * v + 1] = f->P2[3 * v + 1] = w;
      f->P1[3 * v + 2] = f->P2[3 * v + 2] = f->z[v];
    }
  for (int k = 0; k < f->contourCount; ++k) {
    const float u = std::clamp(f->contour[k][0], 0.0f, 1.0f), w = std::clamp(f->contour[k][1], 0.0f, 1.0f);
    f->contourZ[k] = 2.0f * f->zf * sampleMapBilinear(f, 0, u, w) / 255.0f - f->zf;
    f->contourW[k] = sampleMapBilinear(f, 1, u, w) / 255.0f;
  }
}

// Texture coordinates of the vertices of columns x0..x1, rows y0..y1.
void gridRange(const tag_vlFace* f, int x0, int x1, int y0, int y1, float* out) {
  // Both ends are inclusive, so a range of iw by ih cells writes (iw + 1) * (ih + 1) pairs, row by
  // row.
  const int stride = vlGridColumns() + 1;
  for (int i = y0; i <= y1; ++i)
    for (int j = x0; j <= x1; ++j) {
      const int v = i * stride + j;
      *out++ = f->texcoords[2 * v];
      *out++ = f->texcoords[2 * v + 1];
    }
}

// Rows of n points P + (Q - P) d for the given d, with rows before and after.
void eyelidRow(const CharaSegment& s, int n, float d, float* out) {
  // P runs over the first line and Q over the second, so d = 0 lands on the first, 1 on the
  // second, and values outside 0..1 extend past them.
  for (int k = 0; k < n; ++k) {
    const float* P = s.xy[k];
    const float* Q = s.xy[n + k];
    out[2 * k] = P[0] + (Q[0] - P[0]) * d;
    out[2 * k + 1] = P[1] + (Q[1] - P[1]) * d;
  }
}

// Nine rows for the eight cell rows of the eyelid mesh. Rows 1 to 5 step from near -b towards -a:
// with a = 0.2 and b = 0.4 they run from -0.371 to -0.257. The rest sit at fixed distances, ending
// at 2.8. The row count must match the mesh made in createMeshes.
void eyelidTexcoords(const tag_vlFace* f, int side, float* out) {
  const CharaSegment& s = f->chara.segments[16 + side];
  const int n = eyelidPoints(f, side);
  const float a = eyelidParams(f, side)[0], b = eyelidParams(f, side)[1], e = kEyelidSpreadType1;
  eyelidRow(s, n, -0.4f, out);
  for (int k = 1; k <= 5; ++k) eyelidRow(s, n, float(k) / 7.0f * (b - a) - b, out + 2 * n * k);
  eyelidRow(s, n, 0.0f, out + 2 * n * 6);
  eyelidRow(s, n, 1.0f, out + 2 * n * 7);
  eyelidRow(s, n, 1.0f + e, out + 2 * n * 8);
}

// Five rows from -b towards -a in sixths, stopping short of -a: with a = 0.2 and b = 0.4 the last
// is at -0.267.
void shadowTexcoords(const tag_vlFace* f, int side, float* out) {
  const CharaSegment& s = f->chara.segments[16 + side];
  const int n = eyelidPoints(f, side);
  const float a = eyelidParams(f, side)[0], b = eyelidParams(f, side)[1];
  for (int k = 0; k < 5; ++k) eyelidRow(s, n, float(k) / 6.0f * (b - a) - b, out + 2 * n * k);
}

// A strip of (n - 1) x 1 cells with coordinates (i / n, top) and (i / n, bottom).
void stripTexcoords(int n, float top, float bottom, float* out) {
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < n; ++k) {
      *out++ = float(k) / float(n);
      *out++ = row == 0 ? top : bottom;
    }
}

// Unlike the strips, these coordinates reach 1 at the last column; the first row is at 1 and the
// last at 0. An 8 by 4 patch takes 45 pairs.
void patchTexcoords(int columns, int rows, float* out) {
  for (int i = 0; i <= rows; ++i)
    for (int j = 0; j <= columns; ++j) {
      *out++ = float(j) / float(columns);
      *out++ = 1.0f - float(i) / float(rows);
    }
}

// Needs the texture coordinates from sampleGrid. On failure the meshes made so far stay in
// f->mesh, where vlReleaseFace finds them.
bool createMeshes(tag_vlFace* f) {
  vlRenderingContext* c = vlCurrentContext();
  vlFaceMeshes& m = f->mesh;
  const int C = vlGridColumns(), R = vlGridRows();
  const CharaSegment* s = f->chara.segments;
  const int splitColumn = getXIndex(s[3].xy[2][0]);
  const int splitRow = getYIndex((s[1].xy[0][1] + s[2].xy[0][1]) / 2);
  m.gridA = vlCreateMeshDiam(c, C, R, splitColumn, splitRow, 0);
  m.gridB = vlCreateMeshDiam(c, C, R, splitColumn, splitRow, 1);
  m.background = vlCreateMesh(c, 1, 1, 0);
  if (!m.gridA || !m.gridB || !m.background) return false;
  vlSetMeshTexAddress(c, m.gridA, f->texcoords);
  vlSetMeshTexAddress(c, m.gridB, f->texcoords);
  static const float kQuadCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  vlSetMeshTexAddress(c, m.background, kQuadCoords);
  f->texRect[0] = f->texRect[1] = 0.0f;
  f->texRect[2] = f->texRect[3] = 1.0f;

  const float* tail = f->chara.tail;
  f->innerX0 = getXIndex(tail[6]);
  // The extra column takes in the cell that holds the far edge, capped at the grid's last column;
  // the rows are treated alike.
  f->innerX1 = std::min(getXIndex(tail[8]) + 1, C);
  f->innerY0 = getYIndex(tail[7]);
  f->innerY1 = std::min(getYIndex(tail[9]) + 1, R);
  const int iw = f->innerX1 - f->innerX0, ih = f->innerY1 - f->innerY0;
  // One buffer serves the meshes in turn. The inner mesh is at most the whole grid, but an eyelid
  // mesh can take 9 rows of 12 points, so the grid must keep at least 108 vertices.
  float* coords = static_cast<float*>(std::malloc(sizeof(float) * 2 * size_t(vlGridVertices())));
  if (!coords) return false;
  bool ok = true;
  // A region without cells is not an error: inner stays null and the other meshes are still made.
  if (iw >= 1 && ih >= 1) {
    // The split is shifted into the region's own numbering so it falls on the same grid lines as
    // in the full meshes: column 20 becomes 8 when the region starts at 12.
    m.inner = vlCreateMeshDiam(c, iw, ih, splitColumn - f->innerX0, splitRow - f->innerY0, 0);
    ok = m.inner != nullptr;
    if (ok) {
      gridRange(f, f->innerX0, f->innerX1, f->innerY0, f->innerY1, coords);
      vlSetMeshTexAddress(c, m.inner, coords);
    }
  }
  for (int side = 0; ok && side < 2; ++side) {
    const int n = eyelidPoints(f, side);
    // A line of n points gives n - 1 cells, so the minimum of 2 points checked at creation keeps
    // this at one cell or more.
    m.eyelid[side] = vlCreateMesh(c, n - 1, 8, 1);
    m.eyelidLine[side] = vlCreateMesh(c, n - 1, 1, 1);
    m.eyelidShadow[side] = vlCreateMesh(c, n - 1, 4, 1);
    ok = m.eyelid[side] && m.eyelidLine[side] && m.eyelidShadow[side];
    if (!ok) break;
    eyelidTexcoords(f, side, coords);
    vlSetMeshTexAddress(c, m.eyelid[side], coords);
    stripTexcoords(n, 0.75f, 0.52f, coords);
    vlSetMeshTexAddress(c, m.eyelidLine[side], coords);
    shadowTexcoords(f, side, coords);
    vlSetMeshTexAddress(c, m.eyelidShadow[side], coords);
  }
  if (ok) {
    m.mouthPatch = vlCreateMesh(c, 8, 4, 0);
    m.mouthLine = vlCreateMesh(c, 4, 1, 1);
    m.lowerStrip = vlCreateMesh(c, eyelidPoints(f, 0) - 1, 1, 1);
    ok = m.mouthPatch && m.mouthLine && m.lowerStrip;
  }
  if (ok) {
    patchTexcoords(8, 4, coords);
    vlSetMeshTexAddress(c, m.mouthPatch, coords);
    stripTexcoords(5, 0.5f, 0.0f, coords);
    // Replaces the x values 0, 0.2 .. 0.8 in both rows (the second starts at float 10) with 0,
    // 0.25 .. 1, so the mouth line spans the full texture width.
    for (int k = 0; k < 5; ++k) coords[2 * k] = coords[10 + 2 * k] = float(k) / 4.0f;
    vlSetMeshTexAddress(c, m.mouthLine, coords);
    stripTexcoords(eyelidPoints(f, 0), 0.5f, 0.0f, coords);
    vlSetMeshTexAddress(c, m.lowerStrip, coords);
  }
  for (int q = 0; ok && q < 10; ++q) {
    m.quads[q] = vlCreateMesh(c, 1, 1, 0);
    ok = m.quads[q] != nullptr;
    if (ok) vlSetMeshTexAddress(c, m.quads[q], kQuadCoords);
  }
  std::free(coords);
  return ok;
}

void neckPivot(tag_vlFace* f) {
  const float* r = f->faceRect;
  const float h = ((r[kEye0Y] + r[kEye1Y]) - (r[kMouthBY] + r[kMouthAY])) / 2;
  // Negative, about -0.27: the pivot lies below the mouth by that share of the eye-to-mouth
  // height. The 0.53 and 0.31 are the eye and mouth heights of kStandardRect. An upright face with
  // those heights gets y = 0.25, which is -1 in drawing units.
  const float k = (0.25f - 0.31f) / (0.53f - 0.31f);
  const float mx = (r[kMouthBX] + r[kMouthAX]) / 2, my = (r[kMouthBY] + r[kMouthAY]) / 2;
  f->pivot[1] = 4.0f * (my + k * h * std::cos(f->angle)) - 2.0f;
  f->pivot[0] = 4.0f * (mx - k * h * std::sin(f->angle)) - 2.0f;
}

// Ratio a / b, or 0 when b is 0 (the entry then contributes nothing).
bool ratio(float a, float b, float* out) {
  if (b == 0.0f) return false;
  *out = a / b;
  // Also turns away quotients that overflow on a tiny divisor, so no infinity gets into the effect
  // fields.
  return std::isfinite(*out);
}

// One entry's centre on the face and its size ratios; false when the
// template rectangle gives no answer for it.
bool entryFrame(const float* T, const float* F, float angle, float x, float y, Pt* centre,
                float* heightRatio, float* widthRatio) {
  // Here m is the height above mouth end A relative to eye 1, 0 at the mouth and 1 at the eye, and
  // u the position from the A side to the B side. In the standard rectangle, (0.5, 0.42) gives m =
  // 0.5, sides at 0.41 and 0.59, and u = 0.5. The same m and u are then applied to the face's
  // rectangle.
  const Pt te0 = rectPoint(T, kEye0), te1 = rectPoint(T, kEye1), tB = rectPoint(T, kMouthB), tA = rectPoint(T, kMouthA);
  const Pt fe0 = rectPoint(F, kEye0), fe1 = rectPoint(F, kEye1), fB = rectPoint(F, kMouthB), fA = rectPoint(F, kMouthA);
  float m;
  if (!ratio(y - tA.y, te1.y - tA.y, &m) || !ratio(fe1.y - fA.y, te1.y - tA.y, heightRatio)) return false;
  if (m >= 0.0f) {
    const float left = tA.x + m * (te1.x - tA.x), right = tB.x + m * (te0.x - tB.x);
    float u;
    if (!ratio(x - left, right - left, &u)) return false;
    const Pt fl{fA.x + m * (fe1.x - fA.x), fA.y + m * (fe1.y - fA.y)};
    const Pt fr{fB.x + m * (fe0.x - fB.x), fB.y + m * (fe0.y - fB.y)};
    *centre = {fl.x + u * (fr.x - fl.x), fl.y + u * (fr.y - fl.y)};
    return ratio(fr.x - fl.x, right - left, widthRatio);
  }
  // Below the mouth the slanted sides are not extended. The point is placed along the mouth line
  // and then moved down the tilted face axis: m = -0.5 with a mean face height of 0.2 and no tilt
  // puts it 0.1 below the line.
  float u;
  if (!ratio(x - tA.x, tB.x - tA.x, &u)) return false;
  const float mm = m * ((fe1.y + fe0.y) - (fA.y + fB.y)) / 2;
  *centre = {fA.x + u * (fB.x - fA.x) - mm * std::sin(angle), fA.y + u * (fB.y - fA.y) + mm * std::cos(angle)};
  return ratio(fB.x - fA.x, tB.x - tA.x, widthRatio);
}

void initExprEffect(tag_vlFace* f, int e) {
  const vlBaseMesh& g = vlGrid();
  const int V = vlGridVertices();
  float* effect = exprEffect(f, e, 0, V);
  // Entries are summed into the field, and vluSetExprData runs this again on a used face, so old
  // values must go first.
  std::memset(effect, 0, sizeof(float) * 8 * size_t(V));
  const float ca = std::cos(f->angle), sa = std::sin(f->angle);
  for (const ExprEntry& entry : f->expressions[e].entries) {
    if (entry.type == 0) continue;
    const float* v = entry.v;  // x, y, dx, dy, sx, sy, angle
    Pt c;
    float hr, wr;
    // An entry the template cannot place is left out alone; the expression's other entries still
    // count.
    if (!entryFrame(f->tmplRect, f->faceRect, f->angle, v[0], v[1], &c, &hr, &wr)) continue;
    const float sy = v[5] * hr, sx = v[4] * wr;
    if (sx == 0.0f || sy == 0.0f) continue;
    const float t = v[6] * float(M_PI) / 180.0f, ct = std::cos(t), st = std::sin(t);
    // The shift turns with the face's tilt but keeps its length; only the sizes sx and sy follow
    // the face's proportions.
    const float ddx = v[2] * ca - v[3] * sa, ddy = v[2] * sa + v[3] * ca;
    // Border vertices are skipped and keep a zero effect, so expressions never move the edge of
    // the grid.
    for (int i = 1; i < g.rows; ++i)
      for (int j = 1; j < g.columns; ++j) {
        const float ry = g.rowKnots[i] - c.y, rx = g.colKnots[j] - c.x;
        // Turns the offset into the entry's own axes and divides by its sizes, giving an
        // elliptical falloff. With sx = 1, a point 0.04 along q alone has the weight exp(-0.5),
        // about 0.61.
        const float p = (ry * ct - rx * st) / sy, q = (ry * st + rx * ct) / sx;
        const float w = std::exp(-(p * p + q * q) / kEffectSpread);
        float* out = effect + 8 * size_t(i * (g.columns + 1) + j);
        for (int k = 0; k < 4; ++k)
          if (entry.type & (1 << k)) out[2 * k] += ddx * w, out[2 * k + 1] += ddy * w;
      }
  }
}

}  // namespace

float sampleMapBilinear(const tag_vlFace* f, int id, float u, float v) {
  const unsigned char* map = f->maps[id];
  const int w = f->mapWidth, h = f->mapHeight;
  if (!map || w < 2 || h < 2) return 0.0f;
  const float x = std::clamp(u, 0.0f, 1.0f) * float(w - 1), y = std::clamp(v, 0.0f, 1.0f) * float(h - 1);
  // The cell is held one short of the edge so the neighbour at cx + 1 exists: for a width of 256,
  // u = 1 gives cell 254 with fx = 1, which reads pixel 255 exactly.
  const int cx = std::min(int(x), w - 2), cy = std::min(int(y), h - 2);
  const float fx = x - float(cx), fy = y - float(cy);
  auto at = [&](int xx, int yy) { return float(map[size_t(yy) * size_t(w) + size_t(xx)]); };
  return (at(cx, cy) * (1 - fx) + at(cx + 1, cy) * fx) * (1 - fy) +
         (at(cx, cy + 1) * (1 - fx) + at(cx + 1, cy + 1) * fx) * fy;
}

float sampleDepthNearest(const tag_vlFace* f, float u, float v) {
  const unsigned char* map = f->maps[0];
  const int w = f->mapWidth, h = f->mapHeight;
  if (!map || w < 1 || h < 1) return 0.0f;
  // The position is cut to the lower pixel: width 256 and u = 0.5 give 127.5, hence column 127.
  // The result is the raw byte value, not a depth in zf units.
  const int col = int(float(w - 1) * std::clamp(u, 0.0f, 1.0f));
  const int row = int(float(h - 1) * std::clamp(v, 0.0f, 1.0f));
  return float(map[size_t(row) * size_t(w) + size_t(col)]);
}

void initAllExprEffects(tag_vlFace* f) {
  for (int e = 0; e < f->exprCount; ++e) initExprEffect(f, e);
}

// Call it after the maps and zf are set, as depths are sampled once here. The face rectangle must
// precede the effects and the pivot, and the grid samples must precede the meshes that use their
// coordinates.
int vlInitFace(tag_vlFace* f) {
  faceRectangle(f);
  sampleGrid(f);
  if (!createMeshes(f)) {
    vlSetError(kVlErrMemory);
    return 0;
  }
  static const float kWhite[4] = {1, 1, 1, 1};
  vlSetMeshColor(vlCurrentContext(), f->mesh.gridA, kWhite);
  initAllExprEffects(f);
  neckPivot(f);
  return initAnim(&f->anim);
}

int vlGetFaceParami(tag_vlFace* face, int id) {
  if (id == 0) return face->type;
  if (id == 1) return face->exprCount;
  vlSetError(kVlErrParam);
  return -1;
}

void vlSetFaceTexture(tag_vlFace* face, int id, vlTexture* handle) {
  if (id < 0 || id >= kFaceTextures) {
    vlSetError(kVlErrParam);
    return;
  }
  face->textures[id] = handle;
}

void vlSetFaceImage(tag_vlFace* face, int n, const int* ids, int width, int height,
                    unsigned char** maps, float zf, float negZf) {
  if (width < 1 || height < 1 || n < 0 || n > kFaceMapCount) {
    vlSetError(kVlErrParam);
    return;
  }
  // All ids are checked before anything is stored, so one bad id leaves the face as it was.
  for (int k = 0; k < n; ++k)
    if (ids[k] < 0 || ids[k] >= kFaceMapCount) {
      vlSetError(kVlErrParam);
      return;
    }
  // Only the pointers are kept, so the buffers must outlive their use by the face. One width and
  // height apply to all maps, including any set by an earlier call.
  for (int k = 0; k < n; ++k) face->maps[ids[k]] = maps[k];
  face->mapWidth = width;
  face->mapHeight = height;
  face->zf = zf;
  face->negZf = negZf;
  face->halfZf = zf / 2;
}

void vlSetEyeMode(tag_vlFace* face, int mode) { face->eyeMode = mode; }
void _vlHasEyeBore(tag_vlFace* face, int flag) { face->hasEyeBore = flag; }

}  // namespace velmora
