// The capture scene's rendering of a face model (template_render.h).
#include "tools/templates/template_render.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "facekit/playback/vl_face.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/vl_render.h"

namespace velmora {
namespace templates {

// Produces a set of still RGBA images from one loaded face model by posing it, drawing it off
// screen and copying the pixels back. The GL objects, the kit's renderer, the face and the lens
// item live in this state and are reused from one render call to the next, while the model,
// expression text and clock are set afresh in each call. Within a frame the order is fixed: attach
// the beard, settle the expression, set neck and eyes, draw, detach the items, then read back.
struct TemplateRenderer::State {
  std::string commonParts;
  VlRender render;
  VlFace face;
  void* lens = nullptr;
  GLuint fbo = 0, colour = 0, depth = 0;
  long clock = 0;
  bool initialised = false;
};

TemplateRenderer::TemplateRenderer(const std::string& commonPartsDir) : s_(new State) {
  s_->commonParts = commonPartsDir;
}

// The lens is released through the face's own control, so this has to happen before the state, and
// the face in it, is deleted. A non-zero fbo stands for all three GL names, since they are
// generated together; deleting them needs the GL context current.
TemplateRenderer::~TemplateRenderer() {
  if (s_->lens) s_->face.GetCtlItem(VlFace::kContactLens)->Destroy(s_->lens);
  if (s_->fbo) {
    glDeleteFramebuffers(1, &s_->fbo);
    glDeleteRenderbuffers(1, &s_->colour);
    glDeleteRenderbuffers(1, &s_->depth);
  }
  delete s_;
}

bool TemplateRenderer::render(void* container, const std::string& templateDir,
                              const RenderTemplate& t, std::vector<Frame>* frames,
                              std::string* error) {
  State& s = *s_;
  if (!s.fbo) {
    glGenFramebuffers(1, &s.fbo);
    glGenRenderbuffers(1, &s.colour);
    glGenRenderbuffers(1, &s.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kFrameSide, kFrameSide);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kFrameSide, kFrameSide);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depth);
  // GL_RGBA8_OES storage comes from an extension in GL ES 2.0, so a context without it ends up
  // here rather than drawing into nothing.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    *error = "the frame buffer is incomplete";
    return false;
  }
  vlRect view{0, 0, kFrameSide, kFrameSide};
  if (!s.initialised) {
    s.render.Init(s.commonParts.c_str(), view, nullptr);
    s.initialised = true;
  }
  if (s.face.Load(container) != 0) {
    *error = "the model does not load (kit error " + std::to_string(vlGetError()) + ")";
    return false;
  }
  s.render.SetFace(&s.face);
  VlCtlAnimation* a = s.face.GetCtlAnimation();
  const std::string expressions = templateDir + "/faceanim.txt";
  if (a->SetExprData(expressions.c_str()) != 0) {
    *error = "the expression text does not load";
    return false;
  }
  for (auto id : {VlCtlAnimation::kHeadMotionX, VlCtlAnimation::kHeadMotionY,
                  VlCtlAnimation::kHeadMotionZ, VlCtlAnimation::kIdleMotion,
                  VlCtlAnimation::kIdleWeight4, VlCtlAnimation::kBlink, VlCtlAnimation::kEyeSway})
    a->SetParami(id, 0);
  s.clock = 0;
  VlCtlItem* lensControl = s.face.GetCtlItem(VlFace::kContactLens);
  VlCtlItem* beardControl = s.face.GetCtlItem(VlFace::kBeard);
  // Created once and kept for later calls. A failure is not an error: the pointer stays null, lens
  // frames are drawn without it, and the next call tries again.
  if (!s.lens) s.lens = lensControl->Create((s.commonParts + "/lens.png").c_str());

  // Earlier failures leave the caller's frames untouched; an item failure below leaves the frames
  // finished before it.
  frames->clear();
  for (int k = 0; k < t.count; ++k) {
    const RenderFrame& f = t.frames[k];
    void* item = nullptr;
    if (f.item[0]) {
      item = beardControl->Create((templateDir + "/" + f.item).c_str());
      if (!item) {
        *error = std::string("the item ") + f.item + " does not load";
        return false;
      }
      beardControl->SetItem(item, 0);
    }
    // Time runs on across frames, 2010 units for each: frame 0 updates at 1000, 1010 and 2010,
    // frame 1 at 3010, 3020 and 4020. The last long step comes after Express so that the new
    // expression has settled before the draw.
    s.clock += 1000;
    a->Update(s.clock);
    s.render.EnableDrawBackground(false);
    s.render.SetViewport(view);
    float weights[VlCtlAnimation::kExpressWeights] = {};
    // Index 0 or an index out of range leaves every weight at zero, so no expression is raised.
    if (f.expression >= 1 && f.expression < VlCtlAnimation::kExpressWeights)
      weights[f.expression] = 1.0f;
    a->Express(10, weights, 1.0f);
    s.clock += 10;
    a->Update(s.clock);
    s.clock += 1000;
    a->Update(s.clock);
    a->SetNeckRot(vlRotation{t.neck[0], t.neck[1], t.neck[2]});
    a->SetEyeClose(VlCtlAnimation::kSide1, f.eyeClose1);
    a->SetEyeClose(VlCtlAnimation::kSide0, f.eyeClose0);
    if (f.lens && s.lens) lensControl->SetItem(s.lens, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glViewport(0, 0, kFrameSide, kFrameSide);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.render.Draw();
    // Items come off again after the draw because the face is shared by all frames; otherwise the
    // next frame would inherit them.
    if (f.lens && s.lens) lensControl->UnsetItem(s.lens);
    if (item) {
      beardControl->UnsetItem(item);
      beardControl->Destroy(item);
    }
    Frame read(size_t(kFrameSide) * kFrameSide * 4), frame(read.size());
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glReadPixels(0, 0, kFrameSide, kFrameSide, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    // GL returns the bottom row first, so rows are copied in reverse: output row 0 takes read row
    // 255. A row is 256 * 4 = 1024 bytes, which fits any pack alignment without padding.
    for (int row = 0; row < kFrameSide; ++row)
      std::memcpy(&frame[size_t(row) * kFrameSide * 4],
                  &read[size_t(kFrameSide - 1 - row) * kFrameSide * 4], size_t(kFrameSide) * 4);
    frames->push_back(frame);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

}  // namespace templates
}  // namespace velmora
