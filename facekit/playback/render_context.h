// The renderer's process-wide state: the rendering context (transform of the
// projection, current shader), the kit's error code, the renderer settings,
// the current texture and the contact-lens switch. One renderer at a time,
// on the thread that owns the GL context.
//
// Drawing units: the projection maps -2..2 across the viewport in x and y;
// a face-texture point p in 0..1 is drawn at 4 p - 2.
#pragma once

namespace velmora {

struct VlShaderCtl;
struct vlTexture;

// Error codes of the C layer.
enum vlError {
  kVlOk = 0,
  kVlErrParam = -2,
  kVlErrModel = -3,
  kVlErrMemory = -5,
  kVlErrFile = -6,
};

int vlGetError();
void vlSetError(int code);

// Renderer settings: grid columns and rows (20..80 each), flag A (layered
// eyelids), flag B (contour mask; not drawn by this kit).
struct vlContext {
  int columns, rows, flagA, flagB;
};

struct vlRenderingContext {
  int depthTest;
  float rotAngle, rotX, rotY, rotZ;
  float translate[3];
  float scale[3];
  VlShaderCtl* shader;
};

// The process-wide rendering context (the one vlInit zero-fills).
vlRenderingContext* vlCurrentContext();
vlRenderingContext* vlGlobalContext();

// requires: context not null.
// ensures:  1 with the error code 0, context zero-filled and current, the
//           renderer grid built from settings (defaults 20 x 20, flag A on
//           without settings) and the blink curves built; 0 with error -2
//           when the grid size lies outside 20..80, or when a face is alive
//           and the grid size would change.
int vlInit(vlRenderingContext* context, const vlContext* settings);

int vlFlagA();
int vlFlagB();

// Live faces sized by the grid (vlInit refuses to change the grid under them).
void vlRetainGrid();
void vlReleaseGrid();

void vlSetShader(vlRenderingContext* context, VlShaderCtl* shader);
void vlRotate(vlRenderingContext* context, float angle, float x, float y, float z);
void vlTranslate(vlRenderingContext* context, float x, float y, float z);
// Transform reset done by every mesh creation: no rotation or translation,
// scale 1.
void vlResetTransform(vlRenderingContext* context);

// Back-face culling on, the projection (orthographic, then the context's
// translation, rotations about x, y, z and scale) sent to the current
// shader, glViewport(x, y, w, h).
void vlSetViewport(vlRenderingContext* context, int x, int y, int w, int h);

// on: blending with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA, ONE, ONE); off: none.
void vlSetBlendingSwitch(vlRenderingContext* context, int on, int mode);

// The current texture (null: meshes draw nothing); bound when not null.
void vlSetTexture(vlRenderingContext* context, vlTexture* texture);
vlTexture* vlCurrentTexture();

void setContactMode(int mode);
int contactMode();

}  // namespace velmora
