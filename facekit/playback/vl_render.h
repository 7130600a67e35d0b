// The public renderer: draws the bound face into the bound frame buffer.
// Its state behind it is process-wide: one renderer at a time, GL thread
// only. Drawing changes no GL state that outlives the call.
#pragma once

#include "facekit/playback/vl_types.h"

namespace velmora {

class VlFace;
class VlRenderImpl;

class VlRender {
 public:
  struct Context {
    int gridSize;  // grid columns and rows, 20..80
    int flags;     // bit 0 layered eyelids, bit 1 contour mask
  };

  VlRender();
  virtual ~VlRender();
  VlRender(const VlRender&) = delete;
  VlRender& operator=(const VlRender&) = delete;

  // ensures: 0 with the renderer initialised (grid 40 x 40, layered eyelids
  //          without ctx), the common-parts directory and the viewport
  //          stored; -1 ("Failed to init VlRender" logged) for settings
  //          refused; -2 ("invalid commonPartsDir: <dir>" logged) for a
  //          directory that does not exist (the renderer stays initialised).
  int Init(const char* commonPartsDir, vlRect& viewport, Context* ctx);
  int SetFace(VlFace* face);
  int SetViewport(vlRect& viewport);
  int EnableDrawBackground(bool draw);
  // Draws the bound face (nothing, and no GL call, without one); 0.
  int Draw();

 private:
  VlRenderImpl* impl_;
};

}  // namespace velmora
