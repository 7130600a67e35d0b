// The playable face object: the model record's character data and
// expressions, the uploaded textures and maps, the animation state and pose,
// the grid work arrays, the face's meshes and items.
//
// Coordinates: face-texture space 0..1, y up (rows of maps bottom-up);
// drawing units 4 p - 2. Rectangles are 8 floats: side-0 eye x, y; side-1
// eye x, y; mouth end B x, y; mouth end A x, y.
#pragma once

#include "facekit/playback/anim.h"
#include "facekit/synth/model_record.h"

namespace velmora {

struct VlShaderCtl;
struct vlMesh;
struct vlTexture;
struct tag_vlHige;
class faceBinBase;

constexpr int kFaceTextures = 18;
constexpr int kFaceMapCount = 3;
constexpr int kMaxLayers = 11;
constexpr int kMaxEyelidLine = 12;  // points of one eyelid line (24 slots hold both)
constexpr int kEyelidParamSlot = 24;

// Rectangle element indices.
enum vlRectIndex { kEye0X = 0, kEye0Y, kEye1X, kEye1Y, kMouthBX, kMouthBY, kMouthAX, kMouthAY };

// Texture ids the drawing pass uses.
enum vlTexUse {
  kTexSkin = 0,
  kTexInner = 1,
  kTexLines = 2,
  kTexMouthBack = 3,
  kTexMouthFront = 4,
  kTexOverlay = 12,
  kTexIris = 15,
  kTexEyelid = 17,
};

struct vlAlphaPlane {
  int width, height;
  unsigned char* bytes;
};

struct vlFaceMeshes {
  vlMesh* gridA;
  vlMesh* gridB;
  vlMesh* background;
  vlMesh* inner;
  vlMesh* eyelid[2];
  vlMesh* mouthPatch;
  vlMesh* mouthLine;
  vlMesh* quads[10];
  vlMesh* eyelidLine[2];
  vlMesh* lowerStrip;
  vlMesh* eyelidShadow[2];
};

struct tag_vlFace {
  int type;
  vlAnimData anim;
  vlPose pose;
  vlTexture* textures[kFaceTextures];
  unsigned char* maps[kFaceMapCount];
  int mapWidth, mapHeight;
  CharaData chara;
  int layerCount;
  ExprData* expressions;  // kMaxExpressions slots
  int exprCount;
  ExprData* backup;       // kMaxExpressions slots, null until saved
  int backupCount;
  CharaRect backupRect;
  vlBlendTimer backupTimer;
  float backupCur[kMaxExpressions], backupFrom[kMaxExpressions], backupTo[kMaxExpressions];
  vlBlendValue backupGain;
  float pivot[2];
  float zf, negZf, halfZf;
  // One entry per grid vertex.
  float* P1;  // x, y, z
  float* P2;  // x, y, z
  float* z;
  float* headWeight;
  float* scratch[3];  // x, y, z each
  float* texcoords;   // 2 per vertex, the grid knots
  int contourCount;
  float contour[kCharaSegmentPoints][2];
  float contourZ[kCharaSegmentPoints], contourW[kCharaSegmentPoints];
  int mouthCount;
  float mouth[12], nose[12];
  vlFaceMeshes mesh;
  int innerX0, innerX1, innerY0, innerY1;
  tag_vlHige* beards;
  float* effects;  // kMaxExpressions x 8 floats per vertex
  float weightBuf[kMaxExpressions];
  float Hv;
  float stdRect[8], tmplRect[8], faceRect[8];
  float texRect[4];
  vlAlphaPlane alpha[3];
  int eyeMode, hasEyeBore;
  VlShaderCtl* shader;
  float angle;
  int eyelidLength[2];
};

// The eyelid line length n of a side (its record holds 2 n points).
inline int eyelidPoints(const tag_vlFace* f, int side) { return f->eyelidLength[side]; }
inline const float* eyelidParams(const tag_vlFace* f, int side) {
  return f->chara.segments[16 + side].xy[kEyelidParamSlot];
}
// Effect pair k of expression e at grid vertex v.
inline float* exprEffect(tag_vlFace* f, int e, int v, int vertices) {
  return f->effects + (size_t(e) * size_t(vertices) + size_t(v)) * 8;
}

// ---- creation and release (face_create.cpp) ----

// requires: record holds size bytes; vlInit ran.
// ensures:  a new face or null: error -3 for a record that is not a model
//           record of version 1 or 2, whose counts do not fit their slots
//           (expressions 128, layers 11, eyelid lines 2..12 points a line,
//           eyes 6 and mouth 5 points at least) or that holds a NaN or an
//           infinity; -5 when memory is short.
tag_vlFace* vlCreateFace(const unsigned char* record, unsigned size);
// Frees every array, mesh and the object (not the textures and maps).
void vlReleaseFace(tag_vlFace* face);
// Shader program released.
void vlCloseFace(tag_vlFace* face);

// ---- initialisation (face_init.cpp) ----

int vlInitFace(tag_vlFace* face);
// Recomputes every expression's deformation field against the face rectangle.
void initAllExprEffects(tag_vlFace* face);
// Map sample (bilinear) at (u, v) of 8-bit map id.
float sampleMapBilinear(const tag_vlFace* face, int id, float u, float v);
// Nearest map-0 sample at (u, v), clamped.
float sampleDepthNearest(const tag_vlFace* face, float u, float v);

int vlGetFaceParami(tag_vlFace* face, int id);
void vlSetFaceTexture(tag_vlFace* face, int id, vlTexture* handle);
// n maps with ids 0-2 of one size; zf and -zf. Bad arguments: error -2.
void vlSetFaceImage(tag_vlFace* face, int n, const int* ids, int width, int height,
                    unsigned char** maps, float zf, float negZf);
void vlSetEyeMode(tag_vlFace* face, int mode);
void _vlHasEyeBore(tag_vlFace* face, int flag);
void vlSetEyeColor(tag_vlFace* face, const float rgb[3]);
void vlGetEyeColor(const tag_vlFace* face, float rgb[3]);

// ---- loading from a container (face_io.cpp) ----

// ensures: a loaded face with its textures and maps also written to the
//          caller's arrays, or null with nothing left allocated.
tag_vlFace* vluCreateFaceFromObject(faceBinBase* container, vlTexture* textures[kFaceTextures],
                                    unsigned char* maps[kFaceMapCount]);
void vluCloseFace(tag_vlFace* face, vlTexture* textures[kFaceTextures],
                  unsigned char* maps[kFaceMapCount]);
// ensures: 1 with *rgb (packed RGB) and *alpha (may be null if not asked
//          for) malloc'd, rows top-down; 0 with error -6 or -5.
int vluGetFaceTextureFromObject(faceBinBase* container, int* width, int* height,
                                unsigned char** rgb, unsigned char** alpha);

// ---- expressions (face_expr.cpp) ----

int vluSaveExprData(tag_vlFace* face);
// ensures: 1 with the face's expressions replaced by the text at path (a
//          "faceanim" text of version 3 or more with 9 to 128 expressions);
//          0 with the face unchanged otherwise.
int vluSetExprData(tag_vlFace* face, const char* path, char (*names)[32]);

// ---- drawing (draw_pass.cpp, background.cpp) ----

// ensures: 1 with the face drawn into the bound frame buffer at the
//          viewport and every GL state the pass changed put back; 0 with
//          error -2 for a width or height below 1.
int vlDraw(tag_vlFace* face, int x, int y, int w, int h);
// ensures: 1 with texture 0 drawn over (x, y, w, h), blending off, state
//          put back; 0 with error -2 for a width or height below 1.
int vlDrawBackground(tag_vlFace* face, int x, int y, int w, int h);
// requires: points holds count (x, y, z) triples in face-texture space.
// ensures:  each point moved with the deformed skin around it and its z
//           taken from the depth map.
void deformPointsByGrid(tag_vlFace* face, float* points, int count);

}  // namespace velmora
