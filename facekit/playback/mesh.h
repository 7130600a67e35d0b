// Grid meshes of the renderer: c x r cells, (c + 1)(r + 1) vertices stored
// row by row from row 0, two triangles a cell with 16-bit indices, all
// re-uploaded at every draw (streaming GL_DYNAMIC_DRAW buffers).
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace velmora {

struct vlRenderingContext;

enum vlMeshBuffer {
  kMeshPositionBuffer = 0,
  kMeshTexcoordBuffer = 1,
  kMeshIndexBuffer = 2,
  kMeshColourBuffer = 3,
  kMeshBuffers = 4,
};

struct vlMesh {
  int c, r;
  int colFirst, colLast, rowFirst, rowLast;
  float* positions;    // 3 floats a vertex
  float* texcoords;    // 2 floats a vertex
  uint16_t* indices;   // c r 6
  float* srcColours;   // 4 floats a vertex, only with a colour array
  float* outColours;   // source times the mesh colour
  float colour[4];
  GLuint buffers[kMeshBuffers];
};

// ensures: vertex (row i, column j) at (2 j / c - 1, 1 - 2 i / r, 0) with
//          texture coordinate (j / c, i / r), colours white; cells split
//          (TL, BL, BR) + (BR, TR, TL) where exactly one of i < splitRow and
//          j < splitColumn holds, else (TL, BL, TR) + (TR, BL, BR). The
//          context's transform is reset. Null (error -5, nothing kept) when
//          c or r is below 1, the vertices exceed 65536 or memory is short.
vlMesh* vlCreateMeshDiam(vlRenderingContext* context, int c, int r, int splitColumn, int splitRow,
                         int withColours);
vlMesh* vlCreateMesh(vlRenderingContext* context, int c, int r, int withColours);
// Null is ignored.
void vlDeleteMesh(vlRenderingContext* context, vlMesh* mesh);

int vlMeshVertices(const vlMesh* mesh);
// requires: points hold vlMeshVertices(mesh) x 3 (coords x 2, colours x 4).
void vlSetMeshPosition(vlRenderingContext* context, vlMesh* mesh, const float* points);
void vlSetMeshTexAddress(vlRenderingContext* context, vlMesh* mesh, const float* coords);
void vlSetMeshVertexColor(vlRenderingContext* context, vlMesh* mesh, const float* colours);
void vlSetMeshColor(vlRenderingContext* context, vlMesh* mesh, const float rgba[4]);

// Draws with the current texture and shader; nothing without a texture.
void vlDrawMeshWithDepth(vlRenderingContext* context, vlMesh* mesh);
void vlDrawMesh(vlRenderingContext* context, vlMesh* mesh);

}  // namespace velmora
