// Face shader program and its per-draw set-up.
#include "facekit/playback/shader.h"

#include <cstdlib>
#include <cstring>

#include "facekit/playback/mesh.h"
#include "platform/gl/gl_check.h"

namespace velmora {
namespace {

// Compiles and links the face program, keeps its attribute and uniform locations beside two
// matrices, and feeds a mesh to it before a draw. The matrix setters only copy into the
// VlShaderCtl; Setup is what sends them to GL. UseShader has to come before Setup, since uniforms
// go to the program in use. Setup points the attributes at the mesh's buffers and selects texture
// unit 0, but binding the texture itself is left to the caller.
const char* const kVertexSource =
    "uniform mat4 matp;\n"
    "uniform mat4 matmv;\n"
    "attribute vec3 vpos;\n"
    "attribute vec2 texcoord;\n"
    "attribute vec4 vcolor;\n"
    "varying vec2 ftexcoord;\n"
    "varying vec4 fcolor;\n"
    "void main() {\n"
    "  mat4 mvp = matp * matmv;\n"
    "  gl_Position = mvp * vec4(vpos, 1.0);\n"
    "  ftexcoord = texcoord;\n"
    "  fcolor = vcolor;\n"
    "}\n";

const char* const kFragmentSource =
    "precision mediump float;\n"
    "varying vec2 ftexcoord;\n"
    "varying vec4 fcolor;\n"
    "uniform sampler2D texture0;\n"
    "uniform vec4 meshcolor;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(texture0, ftexcoord) * meshcolor * fcolor;\n"
    "}\n";

// Returns 0 on failure with the shader object already deleted, so the caller has only successful
// shaders to clean up.
GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  if (!shader) return 0;
  QD_GL(glShaderSource(shader, 1, &source, nullptr));
  QD_GL(glCompileShader(shader));
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

VlShaderCtl* VlShaderCtl::CreateShader() {
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexSource);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentSource);
  // One stage may have compiled while the other failed, so each is deleted only if it exists.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return nullptr;
  }
  const GLuint program = glCreateProgram();
  QD_GL(glAttachShader(program, vs));
  QD_GL(glAttachShader(program, fs));
  // Attached shaders are only marked for deletion here; GL frees them when the program is deleted,
  // so no handles need keeping.
  QD_GL(glDeleteShader(vs));
  QD_GL(glDeleteShader(fs));
  QD_GL(glLinkProgram(program));
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // The block comes from calloc, so DestroyShader must release it with free, not delete.
  VlShaderCtl* s = linked == 1 ? static_cast<VlShaderCtl*>(std::calloc(1, sizeof(VlShaderCtl))) : nullptr;
  if (!s) {
    glDeleteProgram(program);
    return nullptr;
  }
  s->program = program;
  // A location is -1 when the linked program has no such active attribute; Setup tests for that
  // before using it.
  s->vpos = glGetAttribLocation(program, "vpos");
  s->texcoord = glGetAttribLocation(program, "texcoord");
  s->vcolor = glGetAttribLocation(program, "vcolor");
  s->matp = glGetUniformLocation(program, "matp");
  s->matmv = glGetUniformLocation(program, "matmv");
  s->texture0 = glGetUniformLocation(program, "texture0");
  s->meshcolor = glGetUniformLocation(program, "meshcolor");
  // Indices 0, 5, 10 and 15 are the diagonal, so both matrices start as the identity.
  for (int k = 0; k < 16; ++k) s->projection[k] = s->modelView[k] = (k % 5 == 0) ? 1.0f : 0.0f;
  return s;
}

void VlShaderCtl::DestroyShader(VlShaderCtl* shader) {
  if (!shader) return;
  if (shader->program) glDeleteProgram(shader->program);
  std::free(shader);
}

void VlShaderCtl::UseShader(VlShaderCtl* shader) {
  if (shader && shader->program) QD_GL(glUseProgram(shader->program));
}

void VlShaderCtl::SetProjectionMatrix(VlShaderCtl* shader, const float m[16]) {
  if (shader) std::memcpy(shader->projection, m, sizeof shader->projection);
}

void VlShaderCtl::SetModelViewMatrix(VlShaderCtl* shader, const float m[16]) {
  if (shader) std::memcpy(shader->modelView, m, sizeof shader->modelView);
}

void VlShaderCtl::Setup(VlShaderCtl* s, const vlMesh* mesh) {
  if (!s || !s->program) return;
  if (s->vpos >= 0) {
    // glVertexAttribPointer records the buffer bound at the time of the call, so each bind must
    // come just before its pointer call. The null pointer means offset 0 in that buffer, and
    // stride 0 means tightly packed values.
    QD_GL(glBindBuffer(GL_ARRAY_BUFFER, mesh->buffers[kMeshPositionBuffer]));
    QD_GL(glVertexAttribPointer(GLuint(s->vpos), 3, GL_FLOAT, GL_FALSE, 0, nullptr));
    QD_GL(glEnableVertexAttribArray(GLuint(s->vpos)));
  }
  if (s->texcoord >= 0) {
    QD_GL(glBindBuffer(GL_ARRAY_BUFFER, mesh->buffers[kMeshTexcoordBuffer]));
    QD_GL(glVertexAttribPointer(GLuint(s->texcoord), 2, GL_FLOAT, GL_FALSE, 0, nullptr));
    QD_GL(glEnableVertexAttribArray(GLuint(s->texcoord)));
  }
  const bool perVertex = mesh->outColours != nullptr;
  if (s->vcolor >= 0) {
    if (perVertex) {
      QD_GL(glBindBuffer(GL_ARRAY_BUFFER, mesh->buffers[kMeshColourBuffer]));
      QD_GL(glVertexAttribPointer(GLuint(s->vcolor), 4, GL_FLOAT, GL_FALSE, 0, nullptr));
      QD_GL(glEnableVertexAttribArray(GLuint(s->vcolor)));
    } else {
      // An enabled array stays enabled across draws, so one left by a mesh with colours must be
      // switched off for the constant white to apply.
      QD_GL(glDisableVertexAttribArray(GLuint(s->vcolor)));
      QD_GL(glVertexAttrib4f(GLuint(s->vcolor), 1.0f, 1.0f, 1.0f, 1.0f));
    }
  }
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // A mesh with its own colours gets a white uniform, so its single colour does not tint them as
  // well.
  QD_GL(glUniform4fv(s->meshcolor, 1, perVertex ? kWhite : mesh->colour));
  QD_GL(glActiveTexture(GL_TEXTURE0));
  QD_GL(glUniform1i(s->texture0, 0));
  QD_GL(glUniformMatrix4fv(s->matp, 1, GL_FALSE, s->projection));
  QD_GL(glUniformMatrix4fv(s->matmv, 1, GL_FALSE, s->modelView));
}

}  // namespace velmora
