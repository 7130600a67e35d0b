// The GL state the face renderer changes, saved before it draws or uploads
// and put back afterwards, so the engine's next frame draws as if the face
// pass never ran: program, buffer bindings, active texture and the 2D
// texture of unit 0, blending (switch, functions, equations), culling
// (switch, face, winding), depth test, viewport, unpack alignment, and for
// every vertex attribute its array switch, pointer and current value.
#pragma once

#include <GLES2/gl2.h>

namespace velmora {

constexpr int kTrackedAttribs = 16;

struct GlStateSnapshot {
  GLint program, arrayBuffer, elementBuffer, activeTexture, texture2D;
  GLint viewport[4];
  GLboolean blend, cull, depth;
  GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
  GLint cullMode, frontFace, unpackAlignment;
  int attribCount;
  struct Attrib {
    GLint enabled, size, type, normalized, stride, buffer;
    void* pointer;
    GLfloat current[4];
  } attribs[kTrackedAttribs];
};

void saveGlState(GlStateSnapshot* state);
void restoreGlState(const GlStateSnapshot& state);

// Saves on construction, restores on destruction.
class ScopedGlState {
 public:
  ScopedGlState() { saveGlState(&state_); }
  ~ScopedGlState() { restoreGlState(state_); }
  ScopedGlState(const ScopedGlState&) = delete;
  ScopedGlState& operator=(const ScopedGlState&) = delete;

 private:
  GlStateSnapshot state_;
};

}  // namespace velmora
