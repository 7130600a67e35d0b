// Grid meshes: creation, vertex data and drawing.
#include "facekit/playback/mesh.h"

#include <cstdlib>
#include <cstring>

#include "facekit/playback/render_context.h"
#include "facekit/playback/shader.h"
#include "facekit/contract.h"
#include "platform/gl/gl_check.h"

namespace velmora {
namespace {

// Builds grids in main memory and streams them to GL. Creation lays out vertices and indices, the
// setters only change the arrays in memory, and vlDrawMeshWithDepth uploads everything again
// before drawing, so a change shows at the next draw. Colours are kept twice, as given and
// multiplied by the mesh colour. vlDrawMesh is the same draw with the depth test held off.
constexpr int64_t kMaxMeshVertices = 65536;

void updateOutColours(vlMesh* m) {
  if (!m->outColours) return;
  const int n = vlMeshVertices(m);
  // Always computed from the source colours, so repeated changes of the mesh colour do not build
  // up.
  for (int v = 0; v < n; ++v)
    for (int k = 0; k < 4; ++k) m->outColours[4 * v + k] = m->srcColours[4 * v + k] * m->colour[k];
}

void fillCells(vlMesh* m, int splitColumn, int splitRow) {
  uint16_t* out = m->indices;
  const int stride = m->c + 1;
  for (int i = 0; i < m->r; ++i)
    for (int j = 0; j < m->c; ++j) {
      // With 20 columns the stride is 21: the cell at row 1, column 2 has TL 23, TR 24, BL 44 and
      // BR 45.
      const uint16_t TL = uint16_t(i * stride + j), TR = uint16_t(TL + 1);
      const uint16_t BL = uint16_t((i + 1) * stride + j), BR = uint16_t(BL + 1);
      // The diagonal flips between neighbouring quadrants around the split point, so the diagonals
      // form diamonds around it. With both splits 0 every cell has the same diagonal.
      const bool fan = (i < splitRow) != (j < splitColumn);
      // Both triangles run counter-clockwise with row 0 at the top. vlSetViewport culls back
      // faces, so another order would make cells vanish.
      const uint16_t cell[6] = {TL, BL, fan ? BR : TR, fan ? BR : TR, fan ? TR : BL, fan ? TL : BR};
      std::memcpy(out, cell, sizeof cell);
      out += 6;
    }
}

}  // namespace

int vlMeshVertices(const vlMesh* mesh) { return (mesh->c + 1) * (mesh->r + 1); }

vlMesh* vlCreateMeshDiam(vlRenderingContext* context, int c, int r, int splitColumn, int splitRow,
                         int withColours) {
  // Computed in 64 bits so that huge counts cannot wrap before the limit is tested. 255 x 255
  // cells give exactly 65536 vertices, whose last index, 65535, still fits 16 bits.
  const int64_t vertices = (int64_t(c) + 1) * (int64_t(r) + 1);
  if (c < 1 || r < 1 || vertices > kMaxMeshVertices) {
    vlSetError(kVlErrParam);
    return nullptr;
  }
  // Zero-filling lets vlDeleteMesh take a half-built mesh: pointers not yet set are null and
  // buffer names are 0.
  vlMesh* m = static_cast<vlMesh*>(std::calloc(1, sizeof(vlMesh)));
  if (!m) {
    vlSetError(kVlErrMemory);
    return nullptr;
  }
  m->c = c, m->r = r, m->colLast = c, m->rowLast = r;
  m->positions = static_cast<float*>(std::malloc(size_t(vertices) * 3 * sizeof(float)));
  m->texcoords = static_cast<float*>(std::malloc(size_t(vertices) * 2 * sizeof(float)));
  m->indices = static_cast<uint16_t*>(std::malloc(size_t(c) * size_t(r) * 6 * sizeof(uint16_t)));
  if (withColours) {
    m->srcColours = static_cast<float*>(std::malloc(size_t(vertices) * 4 * sizeof(float)));
    m->outColours = static_cast<float*>(std::malloc(size_t(vertices) * 4 * sizeof(float)));
  }
  if (!m->positions || !m->texcoords || !m->indices ||
      (withColours && (!m->srcColours || !m->outColours))) {
    vlDeleteMesh(context, m);
    vlSetError(kVlErrMemory);
    return nullptr;
  }
  for (int i = 0; i <= r; ++i)
    for (int j = 0; j <= c; ++j) {
      const int v = i * (c + 1) + j;
      // x runs from -1 to 1 with the column, y from 1 down to -1 with the row: column 5 of 20 is
      // at -0.5. The texture's second coordinate grows downwards instead.
      m->positions[3 * v] = 2.0f * float(j) / float(c) - 1.0f;
      m->positions[3 * v + 1] = 1.0f - 2.0f * float(i) / float(r);
      m->positions[3 * v + 2] = 0.0f;
      m->texcoords[2 * v] = float(j) / float(c);
      m->texcoords[2 * v + 1] = float(i) / float(r);
    }
  for (int k = 0; k < 4; ++k) m->colour[k] = 1.0f;
  if (withColours)
    for (int64_t k = 0; k < vertices * 4; ++k) m->srcColours[k] = m->outColours[k] = 1.0f;
  fillCells(m, splitColumn, splitRow);
  // The colour buffer is the last of the four, so asking for three leaves its name 0 and deletion
  // skips it.
  glGenBuffers(withColours ? 4 : 3, m->buffers);
  // A side effect for callers: a rotation, translation or scale meant for the current context has
  // to be set after its meshes are created.
  vlResetTransform(vlCurrentContext());
  return m;
}

vlMesh* vlCreateMesh(vlRenderingContext* context, int c, int r, int withColours) {
  return vlCreateMeshDiam(context, c, r, 0, 0, withColours);
}

void vlDeleteMesh(vlRenderingContext*, vlMesh* mesh) {
  if (!mesh) return;
  std::free(mesh->positions);
  std::free(mesh->texcoords);
  std::free(mesh->indices);
  std::free(mesh->srcColours);
  std::free(mesh->outColours);
  // Deleting the buffers needs the GL context current; a zero name means the buffer was never
  // created.
  for (GLuint& b : mesh->buffers)
    if (b) glDeleteBuffers(1, &b);
  std::free(mesh);
}

void vlSetMeshPosition(vlRenderingContext*, vlMesh* mesh, const float* points) {
  VL_REQUIRE(mesh && points, "mesh %p, data %p", static_cast<void*>(mesh), static_cast<const void*>(points));
  // The length comes from the mesh, not the caller, and the data is copied, so the caller may free
  // or reuse its array.
  std::memcpy(mesh->positions, points, size_t(vlMeshVertices(mesh)) * 3 * sizeof(float));
}

void vlSetMeshTexAddress(vlRenderingContext*, vlMesh* mesh, const float* coords) {
  VL_REQUIRE(mesh && coords, "mesh %p, data %p", static_cast<void*>(mesh), static_cast<const void*>(coords));
  std::memcpy(mesh->texcoords, coords, size_t(vlMeshVertices(mesh)) * 2 * sizeof(float));
}

void vlSetMeshVertexColor(vlRenderingContext*, vlMesh* mesh, const float* colours) {
  VL_REQUIRE(mesh && colours, "mesh %p, data %p", static_cast<void*>(mesh), static_cast<const void*>(colours));
  // A mesh created without colours ignores vertex colours silently.
  if (!mesh->srcColours) return;
  std::memcpy(mesh->srcColours, colours, size_t(vlMeshVertices(mesh)) * 4 * sizeof(float));
  updateOutColours(mesh);
}

void vlSetMeshColor(vlRenderingContext*, vlMesh* mesh, const float rgba[4]) {
  // Stored even without colour arrays, but then it has no effect on the uploaded data.
  std::memcpy(mesh->colour, rgba, sizeof mesh->colour);
  updateOutColours(mesh);
}

void vlDrawMeshWithDepth(vlRenderingContext* context, vlMesh* mesh) {
  // The recorded texture decides this, not the GL binding, so vlSetTexture(context, nullptr) stops
  // drawing.
  if (!mesh || !vlCurrentTexture()) return;
  const bool depth = context && context->depthTest;
  if (depth) QD_GL(glEnable(GL_DEPTH_TEST));
  else QD_GL(glDisable(GL_DEPTH_TEST));
  const GLsizeiptr n = vlMeshVertices(mesh);
  QD_GL(glBindBuffer(GL_ARRAY_BUFFER, mesh->buffers[kMeshPositionBuffer]));
  QD_GL(glBufferData(GL_ARRAY_BUFFER, n * 3 * GLsizeiptr(sizeof(float)), mesh->positions, GL_DYNAMIC_DRAW));
  QD_GL(glBindBuffer(GL_ARRAY_BUFFER, mesh->buffers[kMeshTexcoordBuffer]));
  QD_GL(glBufferData(GL_ARRAY_BUFFER, n * 2 * GLsizeiptr(sizeof(float)), mesh->texcoords, GL_DYNAMIC_DRAW));
  if (mesh->outColours) {
    QD_GL(glBindBuffer(GL_ARRAY_BUFFER, mesh->buffers[kMeshColourBuffer]));
    QD_GL(glBufferData(GL_ARRAY_BUFFER, n * 4 * GLsizeiptr(sizeof(float)), mesh->outColours, GL_DYNAMIC_DRAW));
  }
  VlShaderCtl* shader = context ? context->shader : nullptr;
  VlShaderCtl::Setup(shader, mesh);
  // Six indices a cell: a 20 x 20 grid draws 2400.
  const GLsizei count = GLsizei(mesh->c * mesh->r * 6);
  QD_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->buffers[kMeshIndexBuffer]));
  QD_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * GLsizeiptr(sizeof(uint16_t)), mesh->indices, GL_DYNAMIC_DRAW));
  // The null pointer is an offset of 0 into the bound index buffer. Without a shader program the
  // data is uploaded but not drawn.
  if (shader && shader->program) QD_GL(glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr));
  // Left bound, these buffers would make later client-memory pointers be read as offsets.
  QD_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
  QD_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
  // The depth test ends up off whichever way the mesh was drawn.
  if (depth) QD_GL(glDisable(GL_DEPTH_TEST));
}

void vlDrawMesh(vlRenderingContext* context, vlMesh* mesh) {
  if (!context) return vlDrawMeshWithDepth(context, mesh);
  // The caller's setting is put back after the draw, so the context looks untouched.
  const int saved = context->depthTest;
  context->depthTest = 0;
  vlDrawMeshWithDepth(context, mesh);
  context->depthTest = saved;
}

}  // namespace velmora
