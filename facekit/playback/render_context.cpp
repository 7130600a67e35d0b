// Renderer state: error code, settings, context transform, viewport and
// projection, blending, current texture, contact mode.
#include "facekit/playback/render_context.h"

#include <cstring>

#include "facekit/playback/anim.h"
#include "facekit/playback/matrix.h"
#include "facekit/playback/render_grid.h"
#include "facekit/playback/shader.h"
#include "facekit/playback/texture.h"
#include "platform/gl/gl_check.h"

namespace velmora {
namespace {

// Holds the state shared by the whole renderer and turns it into GL calls. vlInit comes first:
// until it succeeds there is no current context. The transform setters only store numbers, which
// reach the shader when vlSetViewport builds the projection from them. The texture recorded here
// also decides whether meshes draw at all.
int g_error = 0;
vlRenderingContext g_context{};
vlRenderingContext* g_current = nullptr;
int g_flagA = 1, g_flagB = 0;
int g_liveFaces = 0;
vlTexture* g_texture = nullptr;
int g_contactMode = 0;

constexpr vlContext kDefaultSettings{20, 20, 1, 0};

}  // namespace

int vlGetError() { return g_error; }
// Keeps the latest code; here only vlInit clears it, so a stale error can outlive a later success.
void vlSetError(int code) { g_error = code; }

vlRenderingContext* vlCurrentContext() { return g_current; }
vlRenderingContext* vlGlobalContext() { return &g_context; }

int vlInit(vlRenderingContext* context, const vlContext* settings) {
  g_error = 0;
  const vlContext s = settings ? *settings : kDefaultSettings;
  // Tested before anything but the error code changes, so a refused call keeps the running
  // renderer. With live faces, starting again at the same grid size is allowed.
  if (s.columns < kGridMin || s.columns > kGridMax || s.rows < kGridMin || s.rows > kGridMax ||
      (g_liveFaces > 0 && (s.columns != vlGridColumns() || s.rows != vlGridRows()))) {
    g_error = kVlErrParam;
    return 0;
  }
  // This leaves the shader null and the scale 0, so vlSetShader and vlResetTransform must follow
  // before the projection is useful.
  std::memset(context, 0, sizeof *context);
  g_current = context;
  g_flagA = s.flagA;
  g_flagB = s.flagB;
  g_texture = nullptr;
  initRendEng(s.columns, s.rows);
  initAnimEng();
  return 1;
}

int vlFlagA() { return g_flagA; }
int vlFlagB() { return g_flagB; }
void vlRetainGrid() { ++g_liveFaces; }
void vlReleaseGrid() {
  if (g_liveFaces > 0) --g_liveFaces;
}

void vlSetShader(vlRenderingContext* context, VlShaderCtl* shader) { context->shader = shader; }

void vlRotate(vlRenderingContext* context, float angle, float x, float y, float z) {
  context->rotAngle = angle, context->rotX = x, context->rotY = y, context->rotZ = z;
}

void vlTranslate(vlRenderingContext* context, float x, float y, float z) {
  context->translate[0] = x, context->translate[1] = y, context->translate[2] = z;
}

void vlResetTransform(vlRenderingContext* context) {
  // Lets meshes be created before any context is current.
  if (!context) return;
  vlRotate(context, 0, 0, 0, 0);
  vlTranslate(context, 0, 0, 0);
  context->scale[0] = context->scale[1] = context->scale[2] = 1.0f;
}

void vlSetViewport(vlRenderingContext* context, int x, int y, int w, int h) {
  QD_GL(glEnable(GL_CULL_FACE));
  QD_GL(glCullFace(GL_BACK));
  float p[16] = {0};
  // 0.5 takes -2..2 to clip range -1..1; z is flattened by 0.01 and reversed.
  p[0] = 0.5f, p[5] = 0.5f, p[10] = -0.01f, p[15] = 1.0f;
  // Each helper post-multiplies, so points are scaled first, then rotated about z, y and x, and
  // translated last.
  transMtrx(p, context->translate[0], context->translate[1], context->translate[2]);
  // The axis values act as switches: angle 30 with (1, 1, 0) turns 30 about x and 30 about y, not
  // about the diagonal.
  if (context->rotX != 0.0f) rotXMtrx(p, context->rotAngle);
  if (context->rotY != 0.0f) rotYMtrx(p, context->rotAngle);
  if (context->rotZ != 0.0f) rotZMtrx(p, context->rotAngle);
  scaleMtrx(p, context->scale[0], context->scale[1], context->scale[2]);
  VlShaderCtl::SetProjectionMatrix(context->shader, p);
  QD_GL(glViewport(x, y, w, h));
}

void vlSetBlendingSwitch(vlRenderingContext*, int on, int) {
  if (on) {
    QD_GL(glEnable(GL_BLEND));
    // Colours mix by source opacity, while opacities add up: 0.5 over 0.5 gives 1.
    QD_GL(glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE));
  } else {
    QD_GL(glDisable(GL_BLEND));
  }
}

void vlSetTexture(vlRenderingContext*, vlTexture* texture) {
  g_texture = texture;
  // Binds on whichever unit is active. Null leaves the GL binding as it was.
  if (texture) QD_GL(glBindTexture(GL_TEXTURE_2D, texture->name));
}

vlTexture* vlCurrentTexture() { return g_texture; }

// vlInit does not reset this, so a mode set earlier carries over.
void setContactMode(int mode) { g_contactMode = mode; }
int contactMode() { return g_contactMode; }

}  // namespace velmora
