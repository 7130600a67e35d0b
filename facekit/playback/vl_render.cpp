// VlRender over the renderer core and the drawing pass.
#include "facekit/playback/vl_render.h"

#include <sys/stat.h>

#include "facekit/playback/render_context.h"
#include "facekit/playback/texture.h"
#include "facekit/playback/vl_impl.h"
#include "facekit/synth/log.h"

namespace velmora {
namespace {

// Sets up the renderer core and draws the attached face into a stored viewport. Init comes first,
// then SetFace, then Draw; the setters only store values that Draw reads. These settings apply
// when Init gets no context.
constexpr vlContext kDefaultSettings{40, 40, 1, 0};

}  // namespace

VlRender::VlRender() : impl_(new VlRenderImpl()) {}
VlRender::~VlRender() { delete impl_; }

int VlRender::Init(const char* commonPartsDir, vlRect& viewport, Context* ctx) {
  vlContext settings = kDefaultSettings;
  // One size serves both grid directions, and flag bits 0 and 1 become separate 0 or 1 values:
  // flags = 2 gives 0 and 1.
  if (ctx) settings = {ctx->gridSize, ctx->gridSize, ctx->flags & 1, (ctx->flags >> 1) & 1};
  if (!vlInit(vlGlobalContext(), &settings)) {
    Log::e("Failed to init VlRender\n");
    return -1;
  }
  struct stat info;
  if (!commonPartsDir || stat(commonPartsDir, &info) != 0 || !vluSetCommonPartsDir(commonPartsDir)) {
    Log::e("invalid commonPartsDir: %s\n", commonPartsDir ? commonPartsDir : "(null)");
    // The core is already initialised at this point, but the viewport keeps its earlier value.
    return -2;
  }
  impl_->viewport = viewport;
  return 0;
}

int VlRender::SetFace(VlFace* face) {
  impl_->face = face ? face->impl() : nullptr;
  return 0;
}

int VlRender::SetViewport(vlRect& viewport) {
  impl_->viewport = viewport;
  return 0;
}

int VlRender::EnableDrawBackground(bool draw) {
  impl_->drawBackground = draw;
  return 0;
}

int VlRender::Draw() {
  tag_vlFace* f = impl_->face ? impl_->face->face : nullptr;
  vlRenderingContext* context = vlCurrentContext();
  if (!f || !context) return 0;
  const vlRect& v = impl_->viewport;
  // The background goes first so that the face is drawn over it.
  if (impl_->drawBackground) vlDrawBackground(f, v.x, v.y, v.width, v.height);
  vlRotate(context, impl_->zRotation, 0, 0, 1);
  vlDraw(f, v.x, v.y, v.width, v.height);
  return 0;
}

}  // namespace velmora
