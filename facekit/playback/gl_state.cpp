// Saving and restoring the GL state the face renderer touches.
#include "facekit/playback/gl_state.h"

#include "platform/gl/gl_check.h"

namespace velmora {
namespace {

// Copies GL state into a plain struct and later writes it back, so that drawing in between can
// change it freely. Both halves need the same context current, and restoring relies on a struct
// that saving has filled, its attribute count included. Several GL calls act on whatever is bound
// or active at the time, so the order of the calls matters in both directions.
void setSwitch(GLenum cap, GLboolean on) {
  if (on) QD_GL(glEnable(cap));
  else QD_GL(glDisable(cap));
}

}  // namespace

void saveGlState(GlStateSnapshot* s) {
  glGetIntegerv(GL_CURRENT_PROGRAM, &s->program);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s->arrayBuffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s->elementBuffer);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s->activeTexture);
  // The 2D binding query answers for the active unit, so unit 0 is selected for it and the former
  // unit put back; saving thus leaves the state as it found it.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &s->texture2D);
  glActiveTexture(GLenum(s->activeTexture));
  glGetIntegerv(GL_VIEWPORT, s->viewport);
  s->blend = glIsEnabled(GL_BLEND);
  s->cull = glIsEnabled(GL_CULL_FACE);
  s->depth = glIsEnabled(GL_DEPTH_TEST);
  glGetIntegerv(GL_BLEND_SRC_RGB, &s->blendSrcRgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &s->blendDstRgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &s->blendSrcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &s->blendDstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &s->blendEqRgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s->blendEqAlpha);
  glGetIntegerv(GL_CULL_FACE_MODE, &s->cullMode);
  glGetIntegerv(GL_FRONT_FACE, &s->frontFace);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &s->unpackAlignment);
  GLint maxAttribs = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
  // Limits the loop to what both the context and the struct have: a context with 32 attributes is
  // saved for 16, one with 8 for 8.
  s->attribCount = maxAttribs < kTrackedAttribs ? maxAttribs : kTrackedAttribs;
  for (int i = 0; i < s->attribCount; ++i) {
    GlStateSnapshot::Attrib& a = s->attribs[i];
    const GLuint k = GLuint(i);
    glGetVertexAttribiv(k, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
    glGetVertexAttribiv(k, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
    glGetVertexAttribiv(k, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
    glGetVertexAttribiv(k, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
    glGetVertexAttribiv(k, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
    glGetVertexAttribiv(k, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
    // This is an offset when the attribute has a buffer and a client address when it has none, so
    // it means something only together with a.buffer.
    glGetVertexAttribPointerv(k, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
    glGetVertexAttribfv(k, GL_CURRENT_VERTEX_ATTRIB, a.current);
  }
}

void restoreGlState(const GlStateSnapshot& s) {
  for (int i = 0; i < s.attribCount; ++i) {
    const GlStateSnapshot::Attrib& a = s.attribs[i];
    const GLuint k = GLuint(i);
    // glVertexAttribPointer records the array buffer bound at that moment, so the attribute's own
    // buffer has to be bound first.
    QD_GL(glBindBuffer(GL_ARRAY_BUFFER, GLuint(a.buffer)));
    QD_GL(glVertexAttribPointer(k, a.size, GLenum(a.type), GLboolean(a.normalized), a.stride,
                                a.pointer));
    if (a.enabled) QD_GL(glEnableVertexAttribArray(k));
    else QD_GL(glDisableVertexAttribArray(k));
    // A shader reads this value while the array is off, so it is put back whatever the switch
    // says.
    QD_GL(glVertexAttrib4fv(k, a.current));
  }
  // Has to follow the loop, which leaves the last attribute's buffer bound.
  QD_GL(glBindBuffer(GL_ARRAY_BUFFER, GLuint(s.arrayBuffer)));
  QD_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(s.elementBuffer)));
  QD_GL(glUseProgram(GLuint(s.program)));
  // The texture must be bound while unit 0 is active, and the saved unit selected after it; the
  // other way round the texture could land on the wrong unit.
  QD_GL(glActiveTexture(GL_TEXTURE0));
  QD_GL(glBindTexture(GL_TEXTURE_2D, GLuint(s.texture2D)));
  QD_GL(glActiveTexture(GLenum(s.activeTexture)));
  QD_GL(glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]));
  setSwitch(GL_BLEND, s.blend);
  setSwitch(GL_CULL_FACE, s.cull);
  setSwitch(GL_DEPTH_TEST, s.depth);
  QD_GL(glBlendFuncSeparate(GLenum(s.blendSrcRgb), GLenum(s.blendDstRgb), GLenum(s.blendSrcAlpha),
                            GLenum(s.blendDstAlpha)));
  QD_GL(glBlendEquationSeparate(GLenum(s.blendEqRgb), GLenum(s.blendEqAlpha)));
  QD_GL(glCullFace(GLenum(s.cullMode)));
  QD_GL(glFrontFace(GLenum(s.frontFace)));
  QD_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, s.unpackAlignment));
}

}  // namespace velmora
