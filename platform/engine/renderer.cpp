/*
 * Turns the quads of visited nodes into GL draw calls, reusing a kept picture for what has not
 * changed. From beginFrame to the first flush addQuad only records; drawRecorded then trims hidden
 * parts, asks RetainedFrame which commands the picture holds, copies the picture to the window and
 * batches the other commands over it. Quads added after that flush, or into a pushed target, go
 * straight to the batch. The scissor state is cached across all of this, so other code that
 * changes it must be followed by resetGLStateCache.
 */
#include "platform/engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/android/log.h"
#include "platform/engine/node.h"
#include "platform/engine/occlusion.h"
#include "platform/gl/extensions.h"
#include "platform/gl/framebuffer_flip.h"
#include "platform/gl/gl_check.h"

namespace engine {

namespace {

// At most this many quads per draw: their indices must fit 16 bits.
constexpr size_t kMaxBatchQuads = 8192;

// Sprites, tinted by their corners' colour where TINTED is defined. Quads
// whose every corner is white at full opacity are drawn untinted: the
// colour would multiply each texel by exactly 1.
const char kVertexShader[] = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
#ifdef TINTED
attribute vec4 a_color;
varying vec4 v_color;
#endif
void main() {
  gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
  v_texCoord = a_texCoord;
#ifdef TINTED
  v_color = a_color;
#endif
}
)";

const char kFragmentShader[] = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
#ifdef TINTED
varying vec4 v_color;
#endif
void main() {
#ifdef TINTED
  gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
#else
  gl_FragColor = texture2D(u_texture, v_texCoord);
#endif
}
)";

// Goes ahead of both sources, so the vertex and fragment shaders agree on whether v_color exists.
const char kTinted[] = "#define TINTED\n";

// The kept picture's copy (with the untinted fragment shader): positions
// already in clip space, the texel as it is (nearest sampling at texel centres gives each pixel its own texel).
const char kCopyVertexShader[] = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
  gl_Position = vec4(a_position, 0.0, 1.0);
  v_texCoord = a_texCoord;
}
)";

// Fixed attribute slots, the same in all three programs, so one vertex layout serves them all.
enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

// Set by Renderer::create once everything is built, and cleared by the destructor only if it still
// points at that renderer.
Renderer* currentRenderer = nullptr;

GLuint compile(GLenum type, const char* defines, const char* source, std::string* error) {
  GLuint shader = glCreateShader(type);
  const char* parts[2] = {defines, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {0};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    if (error) *error = std::string("shader compile failed: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// `defines` go before both sources.
GLuint link(const char* defines, const char* vertexSource, const char* fragmentSource, std::string* error) {
  GLuint vs = compile(GL_VERTEX_SHADER, defines, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, defines, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Locations take effect at the next link, so they are bound before glLinkProgram. Naming an
  // attribute the program lacks, as a_color in the untinted one, is no error.
  glBindAttribLocation(program, kPosition, "a_position");
  glBindAttribLocation(program, kTexCoord, "a_texCoord");
  glBindAttribLocation(program, kColor, "a_color");
  glLinkProgram(program);
  // GL keeps an attached shader until its program is deleted, so both can be given up here whether
  // or not the link worked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = {0};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    if (error) *error = std::string("shader link failed: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

// Writes premultiplied colour, rounded to nearest: 200 at opacity 128 becomes (25600 + 127) / 255
// = 100. At opacity 255 each channel comes out unchanged, which lets isWhite recognise plain
// quads.
void setQuadColor(Quad* quad, const Color3B& color, uint8_t opacity) {
  auto scale = [opacity](uint8_t c) { return static_cast<uint8_t>((c * opacity + 127) / 255); };
  for (QuadVertex& v : quad->corners) {
    v.r = scale(color.r);
    v.g = scale(color.g);
    v.b = scale(color.b);
    v.a = opacity;
  }
}

Quad rectangleQuad(const Mat4& transform, const Rect& rect, float u0, float vBottom, float u1, float vTop,
                   const Color3B& color, uint8_t opacity) {
  Quad quad{};
  // Rows follow the corner order of Quad; the index buffer's two triangles depend on it. The
  // transform is applied to each corner, so a rotated rectangle stays a true quad and not its
  // bounding box.
  const float corners[4][4] = {{rect.getMinX(), rect.getMinY(), u0, vBottom},
                               {rect.getMaxX(), rect.getMinY(), u1, vBottom},
                               {rect.getMinX(), rect.getMaxY(), u0, vTop},
                               {rect.getMaxX(), rect.getMaxY(), u1, vTop}};
  for (int i = 0; i < 4; ++i) {
    Vec2 world = transform.transformPoint(Vec2(corners[i][0], corners[i][1]));
    quad.corners[i].x = world.x;
    quad.corners[i].y = world.y;
    quad.corners[i].u = corners[i][2];
    quad.corners[i].v = corners[i][3];
  }
  setQuadColor(&quad, color, opacity);
  return quad;
}

std::unique_ptr<Renderer> Renderer::create(std::string* error) {
  std::unique_ptr<Renderer> renderer(new Renderer());
  // On failure the unfinished renderer is destroyed here, deleting what was built so far, and
  // current() stays as it was.
  if (!renderer->buildGLObjects(error)) return nullptr;
  Image white;
  white.width = white.height = 1;
  white.channels = 4;
  white.pixels = {255, 255, 255, 255};
  renderer->white_ = Texture2D::createWithImage(white, true);
  renderer->quads_.reserve(1024);
  currentRenderer = renderer.get();
  return renderer;
}

// Deletes GL objects by name, so the context that made them must be current.
Renderer::~Renderer() {
  if (currentRenderer == this) currentRenderer = nullptr;
  if (program_) glDeleteProgram(program_);
  if (plainProgram_) glDeleteProgram(plainProgram_);
  if (copyProgram_) glDeleteProgram(copyProgram_);
  releasePicture();
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
}

Renderer* Renderer::current() { return currentRenderer; }

bool Renderer::buildGLObjects(std::string* error) {
  program_ = link(kTinted, kVertexShader, kFragmentShader, error);
  if (!program_) return false;
  mvpLocation_ = glGetUniformLocation(program_, "u_mvp");
  textureLocation_ = glGetUniformLocation(program_, "u_texture");
  plainProgram_ = link("", kVertexShader, kFragmentShader, error);
  if (!plainProgram_) return false;
  plainMvpLocation_ = glGetUniformLocation(plainProgram_, "u_mvp");
  plainTextureLocation_ = glGetUniformLocation(plainProgram_, "u_texture");
  copyProgram_ = link("", kCopyVertexShader, kFragmentShader, error);
  if (!copyProgram_) return false;
  copyTextureLocation_ = glGetUniformLocation(copyProgram_, "u_texture");
  blitter_ = gl::FramebufferBlitter::ofCurrentContext();

  // Each quad takes 4 vertices and 6 indices, as triangles 0-1-2 and 3-2-1; the second quad gets
  // 4, 5, 6, 7, 6, 5. The largest index is 8192 * 4 - 1 = 32767. The pattern is the same for every
  // batch, so it is uploaded once.
  std::vector<GLushort> indices(kMaxBatchQuads * 6);
  for (size_t q = 0; q < kMaxBatchQuads; ++q) {
    auto base = static_cast<GLushort>(q * 4);
    GLushort* i = &indices[q * 6];
    i[0] = base; i[1] = static_cast<GLushort>(base + 1); i[2] = static_cast<GLushort>(base + 2);
    i[3] = static_cast<GLushort>(base + 3); i[4] = static_cast<GLushort>(base + 2);
    i[5] = static_cast<GLushort>(base + 1);
  }
  QD_GL(glGenBuffers(1, &indexBuffer_));
  QD_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
  QD_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW));
  QD_GL(glGenBuffers(1, &vertexBuffer_));
  return true;
}

// The old names went with the lost context. They are zeroed, not deleted, because the new context
// may give the same numbers to other objects.
bool Renderer::reloadAfterContextLoss(std::string* error) {
  program_ = 0;
  plainProgram_ = 0;
  copyProgram_ = 0;
  vertexBuffer_ = 0;
  indexBuffer_ = 0;
  pictureFramebuffer_ = windowCopyFramebuffer_ = copySource_ = 0;
  pictureTexture_.reset();
  windowCopyTexture_.reset();
  blitter_ = gl::FramebufferBlitter();
  retained_.reset();
  recording_ = false;
  recorded_.clear();
  recordedTextures_.clear();
  quads_.clear();
  batchTexture_.reset();
  // The new context starts with its own scissor state, so the next applyScissor must send it
  // again.
  scissorKnown_ = false;
  Texture2D::invalidateAll();
  return buildGLObjects(error);
}

// Besides the scissor, this marks the frame as touched from outside: changedRows gives false for
// it, and the next frame cannot tell its damage either.
void Renderer::resetGLStateCache() {
  scissorKnown_ = false;
  unrecordedNow_ = true;
}

void Renderer::setRetainedFrames(bool enabled) {
  retainedEnabled_ = enabled;
  cutHidden_ = enabled;
  if (!enabled) retained_.reset();
}

// Binds the window and resets the per-frame state without clearing a pixel. The clear colour is
// kept in frameSetup_ until drawRecorded knows whether a copied picture will cover the whole
// frame.
void Renderer::beginFrame(int surfaceWidth, int surfaceHeight, const Size& designSize, const Color4F& clear) {
  drawCalls_ = 0;
  quadsDrawn_ = 0;
  targets_.clear();
  clips_.clear();
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  viewport_[0] = viewport_[1] = 0;
  viewport_[2] = surfaceWidth;
  viewport_[3] = surfaceHeight;
  QD_GL(glViewport(0, 0, surfaceWidth, surfaceHeight));
  QD_GL(glDisable(GL_SCISSOR_TEST));
  QD_GL(glDisable(GL_DEPTH_TEST));
  QD_GL(glDisable(GL_CULL_FACE));
  projection_ = designSize;
  scissorKnown_ = false;
  // Reads the viewport and projection, so both are set before it.
  updateClip();
  quads_.clear();
  batchTexture_.reset();
  recorded_.clear();
  recordedTextures_.clear();
  recording_ = true;
  // Numbered across renderers: a frame another one drew in between breaks
  // the run.
  static uint64_t lastFrameSerial = 0;
  frameSerial_ = ++lastFrameSerial;
  // Last frame's live footprints become the "before" set, and the old "before" storage is emptied
  // for reuse.
  liveBefore_.swap(liveNow_);
  liveNow_.clear();
  fromPictureBefore_ = fromPictureNow_;
  fromPictureNow_ = false;
  unrecordedBefore_ = unrecordedNow_;
  unrecordedNow_ = false;
  damageKnown_ = false;
  setupBefore_ = frameSetup_;
  frameSetup_ = FrameSetup();
  frameSetup_.viewportWidth = surfaceWidth;
  frameSetup_.viewportHeight = surfaceHeight;
  frameSetup_.projectionWidth = designSize.width;
  frameSetup_.projectionHeight = designSize.height;
  frameSetup_.clear[0] = clear.r;
  frameSetup_.clear[1] = clear.g;
  frameSetup_.clear[2] = clear.b;
  frameSetup_.clear[3] = clear.a;
}

void Renderer::drawScene(Node* scene) {
  // A null scene still reaches flush, so the window is cleared even with nothing to draw.
  if (scene) scene->visit(this, Mat4(), 0);
  flush();
}

namespace {

// Whether blending the quad would give the source pixels unchanged: every
// texel and every corner at full alpha, under a blend whose destination
// factor is then zero and source factor one.
bool coversLikeACopy(const Texture2D* texture, const BlendFunc& blend, const Quad& quad) {
  if (!texture->isOpaque()) return false;
  // At alpha 1 both of these blends reduce to source * 1 + destination * 0. Additive keeps the
  // destination at any alpha, so it is refused here. The corners' colour does not matter, only
  // their alpha.
  if (blend != BlendFunc::premultiplied() && blend != BlendFunc::straightAlpha()) return false;
  for (const QuadVertex& v : quad.corners) {
    if (v.a != 255) return false;
  }
  return true;
}

// Whether every corner is white at full opacity.
bool isWhite(const Quad& quad) {
  for (const QuadVertex& v : quad.corners) {
    // The AND is 255 only when all four bytes are 255; a single 254 clears the lowest bit.
    if ((v.r & v.g & v.b & v.a) != 255) return false;
  }
  return true;
}

// Whether the quad lies wholly beyond one edge of the projected area
// (0..size, in the projection's units; an empty side projects 0..1, as in
// applyProjection), so it cannot touch a pixel.
bool outsideView(const Quad& quad, const Size& projection) {
  const Size view(projection.width > 0 ? projection.width : 1.f, projection.height > 0 ? projection.height : 1.f);
  float minX = quad.corners[0].x, maxX = minX, minY = quad.corners[0].y, maxY = minY;
  for (const QuadVertex& v : quad.corners) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  // Tests the bounding box, so a slanted quad that only passes near a corner may be kept. Touching
  // an edge counts as outside: a quad over x -20..0 covers no pixel.
  return maxX <= 0.f || maxY <= 0.f || minX >= view.width || minY >= view.height;
}

}  // namespace

void Renderer::addQuad(Texture2D* texture, const BlendFunc& blend, const Quad& quad) {
  if (!texture || outsideView(quad, projection_)) return;
  DrawCommand command;
  command.quad = quad;
  command.texture = texture;
  command.textureSerial = texture->getSerial();
  command.textureRevision = texture->getRevision();
  command.textureIsTarget = texture->isRenderTarget();
  command.blend = blend;
  command.opaque = coversLikeACopy(texture, blend, quad);
  // The clip is copied into the command because clips_ will have moved on by the time a recorded
  // command is drawn.
  command.clipped = clipped_;
  command.clip = clip_;
  if (recording_) {
    recorded_.push_back(command);
    // The command holds a bare pointer; this reference keeps the texture alive until drawRecorded
    // is done with it.
    recordedTextures_.emplace_back(texture);
    return;
  }
  // Drawn into the window behind the recording's back, so the rows it touches are missing from
  // damage_. Quads for a pushed target leave the window alone and do not count.
  if (targets_.empty()) unrecordedNow_ = true;
  emit(command);
}

void Renderer::emit(const DrawCommand& c) {
  // Only neighbouring commands share a batch, which keeps the painting order: textures A, A, B, A
  // take three draws. The clip is compared only when clipping is on.
  if (!quads_.empty() && (c.texture != batchTexture_.get() || c.blend != batchBlend_ || c.opaque != batchOpaque_ ||
                          c.clipped != batchClipped_ || (c.clipped && c.clip != batchClip_) ||
                          quads_.size() >= kMaxBatchQuads)) {
    flushBatch();
  }
  if (quads_.empty()) {
    batchTexture_ = c.texture;
    batchBlend_ = c.blend;
    batchOpaque_ = c.opaque;
    batchClipped_ = c.clipped;
    batchClip_ = c.clip;
  }
  quads_.push_back(c.quad);
}

void Renderer::flush() {
  // The recorded commands come first; drawRecorded leaves its last batch pending for the
  // flushBatch below.
  if (recording_) drawRecorded();
  flushBatch();
}

void Renderer::drawRecorded() {
  // From here on addQuad draws directly. One frame is recorded at most once, so a flush halfway
  // through a scene leaves its later quads outside the kept picture.
  recording_ = false;
  std::vector<DrawCommand> commands;
  commands.swap(recorded_);
  // Held to the end of this method, since the commands point at these textures without owning
  // them.
  std::vector<RefPtr<Texture2D>> textures;
  textures.swap(recordedTextures_);
  // A picture whose texture lost its GL storage shows nothing any more.
  if (!pictureTexture_ || pictureTexture_->getName() == 0) retained_.dropPicture();
  // Runs before the plan because it may change the list, and plan.kept is read by index into the
  // list as it is drawn.
  if (cutHidden_) cutHiddenParts(&commands, frameSetup_, &covers_);
  RetainedFrame::Plan plan;
  if (retainedEnabled_ && !commands.empty()) plan = retained_.plan(commands, frameSetup_);
  // A picture that could not be drawn is forgotten, and the fresh plan has the commands drawn
  // directly.
  if (plan.redraw && !drawPicture(commands, plan.kept, plan.repaint)) {
    retained_.dropPicture();
    plan = RetainedFrame::Plan();
  }
  // The copy sets every pixel of the frame, so nothing is cleared under
  // it. The renderer draws with neither depth nor stencil tests, so only
  // the colour is ever cleared.
  const bool fromPicture = plan.usePicture && copyPicture();
  if (fromPicture) {
    ++framesFromPicture_;
  } else {
    clearFrame();
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    // Commands the picture already shows are left out; the others go over it in their recorded
    // order.
    if (!plan.usePicture || !plan.kept[i]) emit(commands[i]);
  }
  noteDamage(commands, plan, fromPicture);
}

void Renderer::noteDamage(const std::vector<DrawCommand>& commands, const RetainedFrame::Plan& plan,
                          bool fromPicture) {
  // A picture drawn anew all over may differ anywhere from the last one.
  fromPictureNow_ = fromPicture && !(plan.redraw && plan.repaint.empty());
  for (size_t i = 0; i < commands.size(); ++i) {
    if (!plan.usePicture || !plan.kept[i]) liveNow_.push_back(commandFootprint(commands[i], frameSetup_));
  }
  // Two frames can be compared only if both were built on the picture, the earlier had no
  // unrecorded drawing and the setup is the same.
  damageKnown_ = fromPictureNow_ && fromPictureBefore_ && !unrecordedBefore_ && frameSetup_ == setupBefore_;
  damage_.clear();
  if (!damageKnown_) return;
  damage_.insert(damage_.end(), plan.repaint.begin(), plan.repaint.end());
  // Both sets are needed: a quad that moved from rows 100..150 to 110..160 uncovers the old place
  // and covers the new one.
  damage_.insert(damage_.end(), liveBefore_.begin(), liveBefore_.end());
  damage_.insert(damage_.end(), liveNow_.begin(), liveNow_.end());
}

// False means the changes are unknown and the whole frame must be taken as changed; true with no
// rows means nothing changed. Call it after the flush, as a frame still being recorded gives
// false.
bool Renderer::changedRows(std::vector<RowSpan>* rows) const {
  rows->clear();
  if (!damageKnown_ || unrecordedNow_ || recording_) return false;
  for (const PixelRect& r : damage_) {
    if (!r.empty()) rows->push_back(RowSpan{r.y0, r.y1});
  }
  std::sort(rows->begin(), rows->end(), [](const RowSpan& a, const RowSpan& b) { return a.y0 < b.y0; });
  // Joins sorted spans in place, touching ones included: 0..10, 10..20 and 30..40 become 0..20 and
  // 30..40. The write position never passes the one being read.
  size_t kept = 0;
  for (const RowSpan& span : *rows) {
    if (kept > 0 && span.y0 <= (*rows)[kept - 1].y1) {
      (*rows)[kept - 1].y1 = std::max((*rows)[kept - 1].y1, span.y1);
    } else {
      (*rows)[kept++] = span;
    }
  }
  rows->resize(kept);
  return true;
}

void Renderer::clearFrame() {
  // glClear obeys the scissor, so one left on would clear only part of the frame.
  applyScissor(false, PixelRect());
  QD_GL(glClearColor(frameSetup_.clear[0], frameSetup_.clear[1], frameSetup_.clear[2], frameSetup_.clear[3]));
  QD_GL(glClear(GL_COLOR_BUFFER_BIT));
}

// GL answers for the frame buffer bound at the moment, so frame buffer 0 must be bound, as
// windowLikeFramebuffer leaves it.
GLenum Renderer::windowLayout() {
  GLint readFormat = 0;
  QD_GL(glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat));
  const bool bgra = readFormat == GL_BGRA_EXT && gl::hasExtension("GL_EXT_texture_format_BGRA8888");
  return bgra ? GL_BGRA_EXT : GL_RGBA;
}

namespace {

// A frame buffer object drawing into the texture (bound to unit 0 on the
// way) the way frame buffer 0 is drawn; 0, with the reason logged, when
// the texture has no storage, the object is incomplete or cannot be laid
// out as the window is (its pixels could then differ from drawing the
// same quads into the window).
GLuint windowLikeFramebuffer(Texture2D* texture) {
  if (!texture || !texture->bind()) return 0;
  GLuint framebuffer = 0;
  QD_GL(glGenFramebuffers(1, &framebuffer));
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  QD_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0));
  // The flip is a setting of the bound object, so it is made before that object is checked and
  // unbound.
  const bool likeWindow = gl::flipBoundFramebufferLikeWindow();
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  if (likeWindow && status == GL_FRAMEBUFFER_COMPLETE) return framebuffer;
  android_log_print(ANDROID_LOG_INFO, "Renderer", "no window-like frame buffer: %s",
                    likeWindow ? "frame buffer incomplete" : "frame buffer objects cannot be drawn as the window is");
  glDeleteFramebuffers(1, &framebuffer);
  return 0;
}

}  // namespace

// Zeroes each name after deleting it, so calling this again, or with nothing built, does no harm.
void Renderer::releasePicture() {
  if (pictureFramebuffer_) glDeleteFramebuffers(1, &pictureFramebuffer_);
  if (windowCopyFramebuffer_) glDeleteFramebuffers(1, &windowCopyFramebuffer_);
  pictureFramebuffer_ = windowCopyFramebuffer_ = copySource_ = 0;
  pictureTexture_.reset();
  windowCopyTexture_.reset();
}

bool Renderer::ensurePicture() {
  const int w = frameSetup_.viewportWidth, h = frameSetup_.viewportHeight;
  // Kept while it has storage and the viewport's size; a resized surface gets a new picture.
  if (pictureFramebuffer_ && pictureTexture_ && pictureTexture_->getName() != 0 &&
      pictureTexture_->getPixelsWide() == w && pictureTexture_->getPixelsHigh() == h) {
    return true;
  }
  releasePicture();
  // The kept quads are drawn into a picture whose channels are in GL's own
  // order: Mesa blends into blue-first objects with a rounding of its own,
  // off by one in a few pixels from what the window shows.
  pictureTexture_ = Texture2D::createRenderTarget(w, h);
  if (pictureTexture_) pictureTexture_->setAliasTexParameters();
  pictureFramebuffer_ = windowLikeFramebuffer(pictureTexture_.get());
  if (!pictureFramebuffer_) {
    releasePicture();
    // Stops later frames from trying again and failing; setRetainedFrames(true) turns it back on.
    retainedEnabled_ = false;
    return false;
  }
  // A blit between buffers of one channel order is a plain copy of the
  // bytes. For a blue-first window the picture is copied once more, where
  // it changes, into a blue-first texture that every frame then copies
  // from. Without a blit each frame draws the picture as a quad.
  if (!blitter_.available()) return true;
  if (windowLayout() == GL_RGBA) {
    copySource_ = pictureFramebuffer_;
    return true;
  }
  windowCopyTexture_ = Texture2D::createRenderTarget(w, h, GL_BGRA_EXT);
  windowCopyFramebuffer_ = windowLikeFramebuffer(windowCopyTexture_.get());
  if (windowCopyFramebuffer_) {
    copySource_ = windowCopyFramebuffer_;
  } else {
    // copySource_ stays 0 here, which sends copyPicture to its textured quad.
    windowCopyTexture_.reset();
  }
  return true;
}

bool Renderer::drawPicture(const std::vector<DrawCommand>& commands, const std::vector<uint8_t>& kept,
                           const std::vector<PixelRect>& repaint) {
  // Quads still pending belong to the frame buffer bound until now.
  flushBatch();
  const bool pictureHeld = pictureFramebuffer_ && pictureTexture_ && pictureTexture_->getName() != 0;
  // A partial repaint builds on pixels already in the picture, so without one it is refused and
  // the caller draws the frame directly.
  if (!repaint.empty() && !pictureHeld) return false;
  if (!ensurePicture()) return false;
  // The picture has the frame buffer's size, so the viewport, projection
  // and scissor rectangles of the frame apply to it unchanged.
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer_));
  // Set once for the clears below, including the one repaintPicture makes for each region.
  QD_GL(glClearColor(frameSetup_.clear[0], frameSetup_.clear[1], frameSetup_.clear[2], frameSetup_.clear[3]));
  if (repaint.empty()) {
    applyScissor(false, PixelRect());
    QD_GL(glClear(GL_COLOR_BUFFER_BIT));
    for (size_t i = 0; i < commands.size(); ++i) {
      if (kept[i]) emit(commands[i]);
    }
    flushBatch();
    updateWindowCopy(nullptr);
    ++picturesDrawn_;
  } else {
    // All regions are finished in the picture before any is copied on to the window-ordered
    // texture.
    for (const PixelRect& region : repaint) repaintPicture(commands, kept, region);
    for (const PixelRect& region : repaint) updateWindowCopy(&region);
    ++picturesRepainted_;
  }
  flushBatch();
  // The callers draw into the window next and do not bind it themselves.
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  return true;
}

void Renderer::repaintPicture(const std::vector<DrawCommand>& commands, const std::vector<uint8_t>& kept,
                              const PixelRect& region) {
  // A pixel inside the scissor is drawn as it is without one, so the
  // region comes out as the whole picture would.
  applyScissor(true, region);
  QD_GL(glClear(GL_COLOR_BUFFER_BIT));
  for (size_t i = 0; i < commands.size(); ++i) {
    // Commands that miss the region are skipped; the rest keep their order, so overlaps blend as
    // in a full drawing.
    if (!kept[i] || !commandFootprint(commands[i], frameSetup_).overlaps(region)) continue;
    DrawCommand inRegion = commands[i];
    // Narrows the command's own clip: x 10..50 in a region of 30..80 leaves 30..50. A copy is
    // changed, since the original may be needed for the next region.
    inRegion.clip = inRegion.clipped ? inRegion.clip.intersect(region) : region;
    inRegion.clipped = true;
    emit(inRegion);
  }
  // Drawn before the next region's clear, which goes to GL at once and would otherwise come ahead
  // of these quads.
  flushBatch();
}

// A null region copies the whole picture. Without a separate window-ordered texture there is
// nothing to bring up to date.
void Renderer::updateWindowCopy(const PixelRect* region) {
  if (!windowCopyFramebuffer_) return;
  // The blit keeps to the scissor, as drawing does.
  applyScissor(region != nullptr, region ? *region : PixelRect());
  blitter_.copyColor(pictureFramebuffer_, windowCopyFramebuffer_, frameSetup_.viewportWidth,
                     frameSetup_.viewportHeight);
  // The copy works on other frame buffers, while drawPicture goes on drawing into the picture.
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer_));
}

bool Renderer::copyPicture() {
  flushBatch();
  // Both ways of copying obey the scissor, and the copy has to reach every pixel.
  applyScissor(false, PixelRect());
  // A blit counts as one draw call but as no quad. With no source, or when the blit fails, the
  // picture is drawn as a textured quad.
  if (copySource_ && blitter_.copyColor(copySource_, 0, frameSetup_.viewportWidth, frameSetup_.viewportHeight)) {
    ++drawCalls_;
    return true;
  }
  if (!pictureTexture_->bind()) return false;
  // The whole viewport, corner to corner: pixel i's centre samples at
  // (i + 0.5) / width, the centre of texel i. Row 0 of the picture is the
  // frame buffer's top row (it is drawn as the window is).
  Quad quad{};
  // Each row is x, y in clip space, then u, v. The bottom corners take v = 1 and the top ones v =
  // 0, matching a picture whose row 0 is the top.
  const float corners[4][4] = {{-1.f, -1.f, 0.f, 1.f}, {1.f, -1.f, 1.f, 1.f}, {-1.f, 1.f, 0.f, 0.f}, {1.f, 1.f, 1.f, 0.f}};
  for (int i = 0; i < 4; ++i) {
    quad.corners[i].x = corners[i][0];
    quad.corners[i].y = corners[i][1];
    quad.corners[i].u = corners[i][2];
    quad.corners[i].v = corners[i][3];
  }
  QD_GL(glUseProgram(copyProgram_));
  QD_GL(glUniform1i(copyTextureLocation_, 0));
  QD_GL(glActiveTexture(GL_TEXTURE0));
  QD_GL(glBindTexture(GL_TEXTURE_2D, pictureTexture_->getName()));
  // The picture replaces what is in the window, so its alpha must not blend with it.
  QD_GL(glDisable(GL_BLEND));
  QD_GL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_));
  QD_GL(glBufferData(GL_ARRAY_BUFFER, sizeof quad, &quad, GL_DYNAMIC_DRAW));
  QD_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
  const GLsizei stride = sizeof(QuadVertex);
  QD_GL(glEnableVertexAttribArray(kPosition));
  QD_GL(glEnableVertexAttribArray(kTexCoord));
  // A tinted batch may have left this array on, and the copy program has no colour attribute.
  QD_GL(glDisableVertexAttribArray(kColor));
  QD_GL(glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(QuadVertex, x))));
  QD_GL(glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(QuadVertex, u))));
  // One quad uses just the first six entries of the shared index buffer.
  QD_GL(glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr));
  ++drawCalls_;
  ++quadsDrawn_;
  return true;
}

// For a width of 480, x = 0 maps to -1, 240 to 0 and 480 to 1. A side that is zero or negative
// counts as 1, which avoids dividing by zero. The program must already be in use, as glUniform
// works on the current one.
void Renderer::applyProjection(GLint location) {
  float w = projection_.width > 0 ? projection_.width : 1.f;
  float h = projection_.height > 0 ? projection_.height : 1.f;
  // Orthographic 0..w, 0..h onto -1..1, column major.
  GLfloat mvp[16] = {2.f / w, 0, 0, 0, 0, 2.f / h, 0, 0, 0, 0, -1.f, 0, -1.f, -1.f, 0, 1.f};
  QD_GL(glUniformMatrix4fv(location, 1, GL_FALSE, mvp));
}

void Renderer::flushBatch() {
  if (quads_.empty()) return;
  RefPtr<Texture2D> texture = batchTexture_;
  // A texture that cannot be bound costs its quads, which are dropped uncounted so that they do
  // not stay in the next batch.
  if (!program_ || !texture->bind()) {
    quads_.clear();
    batchTexture_.reset();
    return;
  }
  applyScissor(batchClipped_, batchClip_);
  // Most batches are drawn untinted; their fragments skip the colour.
  const bool plain = std::all_of(quads_.begin(), quads_.end(), isWhite);
  QD_GL(glUseProgram(plain ? plainProgram_ : program_));
  applyProjection(plain ? plainMvpLocation_ : mvpLocation_);
  QD_GL(glUniform1i(plain ? plainTextureLocation_ : textureLocation_, 0));
  QD_GL(glActiveTexture(GL_TEXTURE0));
  QD_GL(glBindTexture(GL_TEXTURE_2D, texture->getName()));
  // Every quad here has emit's opaque mark, so blending would give the source pixels anyway;
  // turning it off spares reading the destination.
  if (batchOpaque_) {
    QD_GL(glDisable(GL_BLEND));
  } else {
    QD_GL(glEnable(GL_BLEND));
    QD_GL(glBlendFunc(batchBlend_.src, batchBlend_.dst));
  }
  QD_GL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_));
  // Replaces the whole buffer for each batch. A quad is four vertices of 20 bytes, so a full batch
  // is 8192 * 80 = 655360 bytes.
  QD_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(Quad)), quads_.data(),
                     GL_DYNAMIC_DRAW));
  QD_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
  const GLsizei stride = sizeof(QuadVertex);
  QD_GL(glEnableVertexAttribArray(kPosition));
  QD_GL(glEnableVertexAttribArray(kTexCoord));
  QD_GL(glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(QuadVertex, x))));
  QD_GL(glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(QuadVertex, u))));
  if (plain) {
    QD_GL(glDisableVertexAttribArray(kColor));
  } else {
    QD_GL(glEnableVertexAttribArray(kColor));
    // GL_TRUE scales the bytes 0..255 to 0..1 for the shader.
    QD_GL(glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                reinterpret_cast<const void*>(offsetof(QuadVertex, r))));
  }
  QD_GL(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads_.size() * 6), GL_UNSIGNED_SHORT, nullptr));
  ++drawCalls_;
  quadsDrawn_ += static_cast<int>(quads_.size());
  quads_.clear();
  batchTexture_.reset();
}

void Renderer::pushTarget(GLuint framebuffer, int width, int height) {
  // What is pending belongs to the old target. During recording this also draws the frame recorded
  // so far, so the kept picture covers only what came before the first target switch.
  flush();
  scissorKnown_ = false;
  Target saved;
  // Asked of GL, not remembered, so nested targets each return to whatever was bound before them.
  QD_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.framebuffer));
  std::copy(viewport_, viewport_ + 4, saved.viewport);
  saved.projection = projection_;
  saved.clips = clips_;
  targets_.push_back(saved);
  // The outer clips are in the other target's units and would cut the wrong area here.
  clips_.clear();
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  viewport_[0] = viewport_[1] = 0;
  viewport_[2] = width;
  viewport_[3] = height;
  QD_GL(glViewport(0, 0, width, height));
  projection_ = Size(static_cast<float>(width), static_cast<float>(height));
  updateClip();
}

void Renderer::popTarget() {
  // The target's last quads must be drawn while it is still bound. An unmatched pop does no more
  // than this.
  flush();
  if (targets_.empty()) return;
  Target saved = targets_.back();
  targets_.pop_back();
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved.framebuffer)));
  std::copy(saved.viewport, saved.viewport + 4, viewport_);
  QD_GL(glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]));
  projection_ = saved.projection;
  clips_ = saved.clips;
  scissorKnown_ = false;
  // The pixel clip was not saved; it is worked out again from the restored clips, viewport and
  // projection, so this comes last.
  updateClip();
}

void Renderer::pushClip(const Rect& worldRect) {
  Rect clip = worldRect;
  // Each entry is already cut by the ones below it, so the top alone describes the clip. Outer x
  // 0..100 with 80..150 leaves 80..100; with 150..200 the width would be -50 and becomes 0, which
  // draws nothing.
  if (!clips_.empty()) {
    const Rect& outer = clips_.back();
    float x0 = std::max(clip.getMinX(), outer.getMinX());
    float y0 = std::max(clip.getMinY(), outer.getMinY());
    float x1 = std::min(clip.getMaxX(), outer.getMaxX());
    float y1 = std::min(clip.getMaxY(), outer.getMaxY());
    clip = Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
  }
  clips_.push_back(clip);
  updateClip();
}

void Renderer::popClip() {
  // An unmatched pop is ignored.
  if (!clips_.empty()) clips_.pop_back();
  updateClip();
}

void Renderer::updateClip() {
  clipped_ = !clips_.empty();
  if (!clipped_) {
    clip_ = PixelRect();
    return;
  }
  const Rect& clip = clips_.back();
  // Pixels per projection unit: a 720 pixel viewport over a width of 480 gives 1.5. A clip from x
  // = 11, 21 wide, then starts at floor(16.5) = 16 and spans ceil(31.5) = 32 pixels, so x1 is 48.
  float sx = projection_.width > 0 ? viewport_[2] / projection_.width : 1.f;
  float sy = projection_.height > 0 ? viewport_[3] / projection_.height : 1.f;
  auto x = static_cast<GLint>(std::floor(clip.getMinX() * sx)) + viewport_[0];
  auto y = static_cast<GLint>(std::floor(clip.getMinY() * sy)) + viewport_[1];
  auto w = static_cast<GLsizei>(std::ceil(clip.size.width * sx));
  auto h = static_cast<GLsizei>(std::ceil(clip.size.height * sy));
  clip_.x0 = x;
  clip_.y0 = y;
  clip_.x1 = x + std::max(0, w);
  clip_.y1 = y + std::max(0, h);
}

void Renderer::applyScissor(bool clipped, const PixelRect& clip) {
  // Skips the GL calls when nothing would change; with the scissor off, its rectangle does not
  // matter. The scissor belongs to the context, not to a frame buffer, so the cache holds while
  // the picture and the window are bound in turn.
  if (scissorKnown_ && scissorOn_ == clipped && (!clipped || scissor_ == clip)) return;
  if (clipped) {
    QD_GL(glEnable(GL_SCISSOR_TEST));
    QD_GL(glScissor(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0));
  } else {
    QD_GL(glDisable(GL_SCISSOR_TEST));
  }
  scissorKnown_ = true;
  scissorOn_ = clipped;
  scissor_ = clip;
}

}  // namespace engine
