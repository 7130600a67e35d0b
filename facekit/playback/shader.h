// The face shader: textured, tinted by a mesh colour and by per-vertex
// colours (meshes made with a colour array carry theirs; the others draw
// with constant white), with a projection and a model-view matrix.
#pragma once

#include <GLES2/gl2.h>

namespace velmora {

struct vlMesh;

struct VlShaderCtl {
  GLuint program;
  GLint vpos, texcoord, vcolor;
  GLint matp, matmv, texture0, meshcolor;
  float projection[16];
  float modelView[16];

  // ensures: a new shader (the caller destroys it) or null when a shader
  //          does not compile or the program does not link.
  static VlShaderCtl* CreateShader();
  static void DestroyShader(VlShaderCtl* shader);
  static void UseShader(VlShaderCtl* shader);
  static void SetProjectionMatrix(VlShaderCtl* shader, const float m[16]);
  static void SetModelViewMatrix(VlShaderCtl* shader, const float m[16]);
  // Binds the mesh's buffers to the attributes and sends the uniforms.
  static void Setup(VlShaderCtl* shader, const vlMesh* mesh);
};

}  // namespace velmora
