// Beard items: a textured grid fitted to the face's contour, mouth and eye
// levels and drawn with the face, following its expressions and head pose
// as the item's maps say.
//
// Beard directory (what VlCtlItem::Create receives for a beard):
//   "edpr12.txt"     text: a count ("%d", which must be 6) then that many
//                    points "%f %f" (x, y in beard-texture space 0..1); with
//                    it the TGA set "hige.tga", "higez.tga", "higetrs.tga",
//                    "higeexpr.tga" is used;
//   "hige_mesh.bin"  otherwise: twelve signed 16-bit little-endian integers,
//                    each divided by 4096: x0..x5 then y0..y5; with it the
//                    PNG set "hige.png", "higez.png", "higetrs.png",
//                    "higeexpr.png".
//   "hige"           the beard: an 8-bit image is black with the grey value
//                    as opacity; "higez" depth (to -1..1), "higetrs" head
//                    weight, "higeexpr" how much a vertex follows the face's
//                    expressions (0..1); the three maps are optional.
// The six points: 0 top centre, 1 upper and 2 lower corner of one side, 3
// bottom centre, 4 lower and 5 upper corner of the other side.
#pragma once

namespace velmora {

struct tag_vlFace;
struct vlMesh;
struct vlTexture;

constexpr int kHigePoints = 6;
constexpr int kHigeValues = 12;
constexpr float kHigeMeshScale = 4096.0f;

struct vlHigeMap {
  int width, height;
  float* values;  // one per grid vertex
  float scale;
  unsigned char* pixels;
};

enum vlHigeMapId { kHigeDepth = 0, kHigeHeadWeight = 1, kHigeFollow = 2 };

struct tag_vlHige {
  float* u;  // fitted texture coordinates of every grid vertex
  float* v;
  vlHigeMap maps[3];
  // E bottom, F mouth level, G eye level, H top, w centre, A, B side one
  // lower and upper, C, D side two lower and upper.
  float E, F, G, H, w, A, B, C, D;
  float values[kHigeValues];
  int pointCount;
  float points[kHigePoints][2];
  vlTexture* texture;
  vlMesh* mesh;
  // Face measurements (face-texture space).
  float centreX, eyeLevel, mouthLevel, chinLevel;
  float eyeX1, mouthX1, mouthX2, eyeX2;  // side one (right), side two (left)
  float offsets[2];
  float sideFactor, heightFactor;
  int order;
  tag_vlHige* next;
};

// requires: dir names the beard directory.
// ensures:  a new beard with *texture its texture, or null (error -6 for
//           missing or short files, a count other than 6 or a missing
//           texture; -5 when memory is short) with *texture null.
tag_vlHige* vluCreateHige(const char* dir, vlTexture** texture);
// ensures: a new beard from the twelve values (x0..x5, y0..y5), or null
//          with error -5.
tag_vlHige* vlCreateHige(const float values[kHigeValues]);
void vlSetHigeTexture(tag_vlHige* beard, int slot, vlTexture* texture);
// ensures: 1 with map i's pixels copied; 0 with error -2 (bad id or size)
//          or -5.
int vlSetHigeImage(tag_vlHige* beard, int i, int width, int height, const unsigned char* pixels, float scale);
// Fits the beard to the face and puts it in the face's list, ascending by
// order (before the first beard whose order is not smaller); a beard
// already in the list is moved. 0 with error -3 when the face's contour
// does not cross its eye and mouth levels on both sides.
int vlSetHige(tag_vlFace* face, tag_vlHige* beard, int order);
void vlUnsetHige(tag_vlFace* face, tag_vlHige* beard);
void drawHige(tag_vlHige* list, tag_vlFace* face);
void vlReleaseHige(tag_vlHige* beard);
// Deletes *texture (and clears it), then releases the beard.
void vluCloseHige(tag_vlHige* beard, vlTexture** texture);

// The beard point files, each written so that its reader gives back the
// values (hige_mesh.bin rounds to the nearest 1/4096). 1, or 0 when the
// values do not fit or the file cannot be written.
int writeHigeMesh(const char* path, const float values[kHigeValues]);
int writeHigePoints(const char* path, const float values[kHigeValues]);

}  // namespace velmora
