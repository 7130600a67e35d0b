// Beard items: loading, fitting to a face, the face's beard list and
// drawing. Beard-texture and face-texture coordinates are 0..1, y up.
#include "facekit/playback/hige.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/playback/face.h"
#include "facekit/playback/hige_files.h"
#include "facekit/playback/matrix.h"
#include "facekit/playback/mesh.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/render_grid.h"
#include "facekit/playback/texture.h"

namespace velmora {
namespace {

// Fits a beard picture to a face and draws it as a grid mesh over the face's vertices. Creation
// turns the beard's points into reference levels and sides in the picture. Attaching measures the
// matching levels on the face, gives each grid vertex a picture coordinate, samples the maps there
// and links the beard into the face's ordered list. Drawing then takes positions from the face's
// current vertices. Maps have to be set before attaching, because that is when they are sampled.
constexpr int kSplineSteps = 100;
constexpr int kMinContour = 8;  // the chin level reads points 6 and 7
// The row is the pngSet chosen in vluCreateHige, the column the map's index in the beard's maps.
const char* const kMapNames[2][3] = {{"higez.tga", "higetrs.tga", "higeexpr.tga"},
                                     {"higez.png", "higetrs.png", "higeexpr.png"}};

// Two levels that coincide give 0 here, which puts the vertex at the start of its band instead of
// at infinity or NaN.
float safeDiv(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

void releaseMaps(tag_vlHige* b) {
  for (vlHigeMap& m : b->maps) {
    std::free(m.values);
    std::free(m.pixels);
    m = vlHigeMap{};
  }
}

// The curve passes through p1 at t = 0 and p2 at t = 1, with half the distance between the
// neighbours as slope. Evenly spaced 0, 1, 2, 3 at t = 0.5 give 1.5.
float catmullRom(float p0, float p1, float p2, float p3, float t) {
  const float m1 = (p2 - p0) / 2, m2 = (p3 - p1) / 2;
  const float t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2;
}

// The x where the closed contour crosses the eye level downwards, the mouth
// level downwards, the mouth level upwards and the eye level upwards, followed
// from its topmost point; false when it does not.
bool contourCrossings(const CharaSegment& c, float eye, float mouth, float x[4]) {
  const int n = c.count;
  int top = 0;
  for (int k = 1; k < n; ++k)
    if (c.xy[k][1] > c.xy[top][1]) top = k;
  const float levels[4] = {eye, mouth, mouth, eye};
  int found = 0;
  float prevY = c.xy[top][1];
  for (int s = 0; s < n && found < 4; ++s)
    for (int step = 1; step <= kSplineSteps && found < 4; ++step) {
      const int i = (top + s) % n;
      // Adding n keeps the index from going negative: for i = 0 and d = -1 it is n - 1, which
      // closes the contour.
      auto P = [&](int d, int axis) { return c.xy[(i + d + n) % n][axis]; };
      const float t = float(step) / kSplineSteps;
      const float px = catmullRom(P(-1, 0), P(0, 0), P(1, 0), P(2, 0), t);
      const float py = catmullRom(P(-1, 1), P(0, 1), P(1, 1), P(2, 1), t);
      // The first two crossings go down, the last two up. Equality counts only for the previous
      // sample, so a sample right on the level is not counted twice: with level 0.5, the heights
      // 0.52, 0.5, 0.48 cross once, at the last.
      const bool down = found < 2;
      if (down ? (prevY >= levels[found] && py < levels[found]) : (prevY <= levels[found] && py > levels[found]))
        x[found++] = px;
      prevY = py;
    }
  return found == 4;
}

bool haveMap(const tag_vlHige* b, int id) { return b->maps[id].values != nullptr; }

// Nearest map sample at (u w, v h), clamped.
float sampleMap(const vlHigeMap& m, float u, float v) {
  // With width 64, u = 1 gives column 64, which is clamped to 63. Fitted coordinates may also lie
  // outside 0..1 and then take the border sample.
  const int col = std::clamp(int(u * float(m.width)), 0, m.width - 1);
  const int row = std::clamp(int(v * float(m.height)), 0, m.height - 1);
  return float(m.pixels[size_t(row) * size_t(m.width) + size_t(col)]);
}

// Maps a face position to a picture coordinate in three bands split at the mouth and eye levels.
// Vertically the chin goes to E, the mouth to F and the eyes to G. Horizontally the centre goes to
// w and the contour's side to the picture's side point, each half being scaled on its own.
void fitVertex(const tag_vlHige* b, float gx, float gy, float* u, float* v) {
  const float c = b->centreX, o = b->chinLevel, t = b->mouthLevel, e = b->eyeLevel;
  const bool left = gx < c;
  const float lower = left ? b->C : b->A, upper = left ? b->D : b->B;
  const float mouthSide = c + b->sideFactor * ((left ? b->mouthX2 : b->mouthX1) - c);
  const float eyeSide = c + b->sideFactor * ((left ? b->eyeX2 : b->eyeX1) - c);
  if (gy < t) {
    const float below = b->E + (b->F - b->E) * safeDiv(gy - o, t - o);
    // Below the chin the line is simply extended if it is still above 0 at gy = 0; otherwise v
    // shrinks in proportion and reaches 0 there. With E = 0.2, F = 0.4, o = 0.2 and t = 0.3 the
    // line would end at -0.2, so gy = 0.1 gives v = 0.1.
    if (gy < o) *v = b->E + (b->F - b->E) * safeDiv(0 - o, t - o) > 0 ? below : b->E * safeDiv(gy, o);
    else *v = below;
    *u = (lower - b->w) * safeDiv(gx - c, mouthSide - c) + b->w;
  } else if (gy < e) {
    // k runs from 0 at the mouth to 1 at the eyes and blends the sides of both picture and face,
    // so u joins the bands below and above without a step.
    const float k = safeDiv(gy - t, e - t);
    *v = b->F + (b->G - b->F) * k;
    *u = b->w + (lower + k * (upper - lower) - b->w) * safeDiv(gx - c, mouthSide + k * (eyeSide - mouthSide) - c);
  } else {
    *v = b->G + (b->H - b->G) * safeDiv(gy - e, (e - o) * b->heightFactor);
    *u = b->w + (upper - b->w) * safeDiv(gx - c, eyeSide - c);
  }
  *u -= b->offsets[0];
  *v -= b->offsets[1];
}

// Stores the face's measurements in the beard, so a beard is fitted to one face at a time. On
// false some of these fields may already have been overwritten.
bool higeFaceAna(const tag_vlFace* f, tag_vlHige* b) {
  const CharaSegment& contour = f->chara.segments[0];
  const CharaSegment& mouth = f->chara.segments[3];
  if (contour.count < kMinContour) return false;
  const float* tail = f->chara.tail;
  b->centreX = (tail[0] + tail[2]) / 2;
  b->eyeLevel = (tail[1] + tail[3]) / 2;
  float my = 0;
  for (int k = 0; k < 5; ++k) my += mouth.xy[k][1];
  b->mouthLevel = my / 5;
  b->chinLevel = (contour.xy[6][1] + contour.xy[7][1]) / 2;
  float x[4];
  if (!contourCrossings(contour, b->eyeLevel, b->mouthLevel, x)) return false;
  // Side one is the side of larger x, whichever way the contour runs.
  if (x[0] < b->centreX) std::swap(x[0], x[3]), std::swap(x[1], x[2]);
  b->eyeX1 = x[0], b->mouthX1 = x[1], b->mouthX2 = x[2], b->eyeX2 = x[3];
  b->offsets[0] = b->offsets[1] = 0.0f;
  b->sideFactor = 1.0f;
  // Places H at 1.1 times the chin-to-eye distance above the eyes: chin 0.2 and eyes 0.6 give 0.6
  // + 0.44 = 1.04.
  b->heightFactor = 1.1f;
  return true;
}

void higeFaceFit(tag_vlHige* b) {
  const vlBaseMesh& g = vlGrid();
  float* coords = static_cast<float*>(std::malloc(sizeof(float) * 2 * size_t(vlGridVertices())));
  for (int i = 0; i <= g.rows; ++i)
    for (int j = 0; j <= g.columns; ++j) {
      const int v = i * (g.columns + 1) + j;
      fitVertex(b, g.colKnots[j], g.rowKnots[i], &b->u[v], &b->v[v]);
      if (coords) coords[2 * v] = b->u[v], coords[2 * v + 1] = b->v[v];
      for (int id = 0; id < 3; ++id) {
        vlHigeMap& m = b->maps[id];
        if (!m.values) continue;
        const float s = sampleMap(m, b->u[v], b->v[v]);
        // Depth bytes spread over -scale..scale, so with scale 1 a 0 gives -1 and 255 gives 1; the
        // other maps become weights of 0..1.
        m.values[v] = id == kHigeDepth ? 2 * m.scale * s / 255.0f - m.scale : s / 255.0f;
      }
    }
  if (coords) vlSetMeshTexAddress(vlCurrentContext(), b->mesh, coords);
  std::free(coords);
}

// Each map is optional: one that cannot be read or is not 8-bit is skipped, and drawHige then uses
// the face's own value or position.
void loadHigeMaps(tag_vlHige* b, const char* dir, int pngSet) {
  for (int id = 0; id < 3; ++id) {
    char path[kMaxPathLength + 1];
    vleImage image{};
    if (!vlJoinPath(path, dir, kMapNames[pngSet][id]) || !readImageFile(path, &image)) continue;
    if (image.bitsPerPixel == 8) vlSetHigeImage(b, id, image.width, image.height, image.pixels, 1.0f);
    releaseImage(&image);
  }
}

}  // namespace

tag_vlHige* vlCreateHige(const float values[kHigeValues]) {
  // Zeroed memory leaves pointers not yet made null, so the failure path can pass a half-built
  // beard to vlReleaseHige.
  tag_vlHige* b = static_cast<tag_vlHige*>(std::calloc(1, sizeof(tag_vlHige)));
  const size_t V = size_t(vlGridVertices());
  if (b) {
    b->u = static_cast<float*>(std::calloc(V, sizeof(float)));
    b->v = static_cast<float*>(std::calloc(V, sizeof(float)));
    b->mesh = vlCreateMesh(vlCurrentContext(), vlGridColumns(), vlGridRows(), 0);
  }
  if (!b || !b->u || !b->v || !b->mesh) {
    vlReleaseHige(b);
    vlSetError(kVlErrMemory);
    return nullptr;
  }
  std::memcpy(b->values, values, sizeof b->values);
  b->pointCount = kHigePoints;
  // The input holds all x values first and then all y values, so point k has its y at kHigePoints
  // + k.
  for (int k = 0; k < kHigePoints; ++k) b->points[k][0] = values[k], b->points[k][1] = values[kHigePoints + k];
  const float(*p)[2] = b->points;
  // Point 3 is the lowest level and point 0 the highest; the two between are averages of a left
  // and a right point, which evens out a slanted outline.
  b->E = p[3][1], b->F = (p[2][1] + p[4][1]) / 2, b->G = (p[1][1] + p[5][1]) / 2, b->H = p[0][1];
  b->w = (p[0][0] + p[3][0]) / 2;
  b->A = p[2][0], b->B = p[1][0], b->C = p[4][0], b->D = p[5][0];
  for (vlHigeMap& m : b->maps) m.scale = 1.0f;
  return b;
}

tag_vlHige* vluCreateHige(const char* dir, vlTexture** texture) {
  *texture = nullptr;
  char path[kMaxPathLength + 1];
  float values[kHigeValues];
  int pngSet = 0;
  int got = vlJoinPath(path, dir, "edpr12.txt") ? readHigePoints(path, values) : 0;
  // Only a negative result moves on to the second file set. A 0, as from a path that cannot be
  // joined, ends the load with an error.
  if (got < 0) {
    pngSet = 1;
    got = vlJoinPath(path, dir, "hige_mesh.bin") ? readHigeMesh(path, values) : 0;
  }
  if (got != 1) {
    vlSetError(kVlErrFile);
    return nullptr;
  }
  tag_vlHige* b = vlCreateHige(values);
  if (!b) return nullptr;
  if (!loadTexture(dir, pngSet ? "hige.png" : "hige.tga", 0, texture)) {
    vlReleaseHige(b);
    vlSetError(kVlErrFile);
    return nullptr;
  }
  vlSetHigeTexture(b, 0, *texture);
  loadHigeMaps(b, dir, pngSet);
  return b;
}

// The beard only borrows the texture: vlReleaseHige leaves it open, and whoever loaded it has to
// close it.
void vlSetHigeTexture(tag_vlHige* beard, int slot, vlTexture* texture) {
  if (slot < 0 || slot >= 2) {
    vlSetError(kVlErrParam);
    return;
  }
  if (slot == 0) beard->texture = texture;
}

// Expects one byte per pixel and copies them, so the caller keeps its buffer. The per-vertex
// values stay 0 until higeFaceFit samples the map.
int vlSetHigeImage(tag_vlHige* b, int i, int width, int height, const unsigned char* pixels, float scale) {
  if (i < 0 || i >= 3 || width < 1 || height < 1 || !pixels) {
    vlSetError(kVlErrParam);
    return 0;
  }
  vlHigeMap& m = b->maps[i];
  const size_t bytes = size_t(width) * size_t(height);
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes));
  float* values = static_cast<float*>(std::calloc(size_t(vlGridVertices()), sizeof(float)));
  // Both buffers are obtained before the old ones are freed, so running out of memory leaves the
  // former map usable.
  if (!copy || !values) {
    std::free(copy);
    std::free(values);
    vlSetError(kVlErrMemory);
    return 0;
  }
  std::memcpy(copy, pixels, bytes);
  std::free(m.pixels);
  std::free(m.values);
  m = vlHigeMap{width, height, values, scale, copy};
  return 1;
}

int vlSetHige(tag_vlFace* face, tag_vlHige* beard, int order) {
  // Measuring comes before any change to the list, so a face that cannot be measured keeps its
  // beards as they were.
  if (!higeFaceAna(face, beard)) {
    vlSetError(kVlErrModel);
    return 0;
  }
  higeFaceFit(beard);
  // A beard already on this face is taken out first; linking it in twice would corrupt the list.
  vlUnsetHige(face, beard);
  beard->order = order;
  // Stops at the first beard whose order is not smaller, so a new 3 put into 1, 3, 5 goes before
  // the old 3 and is drawn earlier.
  tag_vlHige** at = &face->beards;
  while (*at && (*at)->order < order) at = &(*at)->next;
  beard->next = *at;
  *at = beard;
  return 1;
}

void vlUnsetHige(tag_vlFace* face, tag_vlHige* beard) {
  // Walking the links rather than the beards lets the head be removed like any other; a beard not
  // in the list changes nothing.
  for (tag_vlHige** at = &face->beards; *at; at = &(*at)->next)
    if (*at == beard) {
      *at = beard->next;
      beard->next = nullptr;
      return;
    }
}

void drawHige(tag_vlHige* list, tag_vlFace* f) {
  const vlBaseMesh& g = vlGrid();
  float M[16];
  getMtrx(M);
  // All beards share this buffer, so one beard's positions must be used up by its draw call before
  // the next overwrites them.
  float* out = f->scratch[2];
  for (tag_vlHige* b = list; b; b = b->next) {
    for (int i = 0; i <= g.rows; ++i)
      for (int j = 0; j <= g.columns; ++j) {
        const int v = i * (g.columns + 1) + j;
        float x = f->P1[3 * v], y = f->P1[3 * v + 1];
        if (haveMap(b, kHigeFollow)) {
          // A weight of 1 follows the moving face and 0 stays on the resting grid: r = 0.25 with x
          // = 0.6 and knot 0.4 gives 0.15 + 0.3 = 0.45.
          const float r = b->maps[kHigeFollow].values[v];
          x = r * x + (1 - r) * g.colKnots[j];
          y = r * y + (1 - r) * g.rowKnots[i];
        }
        // Face coordinates 0..1 become -2..2, so the middle, 0.5, lands on 0.
        const float p[3] = {4 * x - 2, 4 * y - 2, haveMap(b, kHigeDepth) ? b->maps[kHigeDepth].values[v] : f->z[v]};
        const float hw = haveMap(b, kHigeHeadWeight) ? b->maps[kHigeHeadWeight].values[v] : f->headWeight[v];
        float mp[3];
        applyMtrx(M, p, mp);
        // A head weight of 0 leaves the point unturned, with only its depth shifted by
        // kEyeDistance; 1 takes it fully as M moves it.
        out[3 * v] = (1 - hw) * p[0] + hw * mp[0];
        out[3 * v + 1] = (1 - hw) * p[1] + hw * mp[1];
        out[3 * v + 2] = (1 - hw) * (p[2] - kEyeDistance) + hw * mp[2];
      }
    // The vertices already carry the head's movement, so drawing them under the current matrix
    // would apply it twice. A plain one stands in for the draw, and the saved one is then put back
    // for the caller.
    saveMtrx();
    mkMtrx(0, 0, 0, 0, 0, 0, 0, 0, kEyeDistance);
    setMtrx();
    vlSetTexture(vlCurrentContext(), b->texture);
    vlSetMeshPosition(vlCurrentContext(), b->mesh, out);
    vlDrawMesh(vlCurrentContext(), b->mesh);
    loadMtrx();
    setMtrx();
  }
}

// Does not unlink the beard, so it must be off its face's list first, or the list would keep a
// dangling pointer.
void vlReleaseHige(tag_vlHige* b) {
  if (!b) return;
  releaseMaps(b);
  vlDeleteMesh(vlCurrentContext(), b->mesh);
  std::free(b->u);
  std::free(b->v);
  std::free(b);
}

// A null texture argument releases the beard alone, for callers who still need the texture.
void vluCloseHige(tag_vlHige* beard, vlTexture** texture) {
  if (texture) {
    closeTexture(*texture);
    *texture = nullptr;
  }
  vlReleaseHige(beard);
}

}  // namespace velmora
