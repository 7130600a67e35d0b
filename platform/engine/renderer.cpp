#include "platform/engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/android/log.h"
#include "platform/engine/node.h"
#include "platform/gl/gl_check.h"

namespace engine {

namespace {

// At most this many quads per draw: their indices must fit 16 bits.
constexpr size_t kMaxBatchQuads = 8192;

const char kVertexShader[] = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
  gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
  v_texCoord = a_texCoord;
  v_color = a_color;
}
)";

const char kFragmentShader[] = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec4 v_color;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

Renderer* currentRenderer = nullptr;

GLuint compile(GLenum type, const char* source, std::string* error) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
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

}  // namespace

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

Renderer::~Renderer() {
  if (currentRenderer == this) currentRenderer = nullptr;
  if (program_) glDeleteProgram(program_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
}

Renderer* Renderer::current() { return currentRenderer; }

bool Renderer::buildGLObjects(std::string* error) {
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, kPosition, "a_position");
  glBindAttribLocation(program, kTexCoord, "a_texCoord");
  glBindAttribLocation(program, kColor, "a_color");
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = {0};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    if (error) *error = std::string("shader link failed: ") + log;
    glDeleteProgram(program);
    return false;
  }
  program_ = program;
  mvpLocation_ = glGetUniformLocation(program, "u_mvp");
  textureLocation_ = glGetUniformLocation(program, "u_texture");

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

bool Renderer::reloadAfterContextLoss(std::string* error) {
  program_ = 0;
  vertexBuffer_ = 0;
  indexBuffer_ = 0;
  quads_.clear();
  batchTexture_.reset();
  Texture2D::invalidateAll();
  return buildGLObjects(error);
}

void Renderer::resetGLStateCache() {}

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
  QD_GL(glClearColor(clear.r, clear.g, clear.b, clear.a));
  QD_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
  projection_ = designSize;
}

void Renderer::drawScene(Node* scene) {
  if (scene) scene->visit(this, Mat4(), 0);
  flush();
}

namespace {

// Whether blending the quad would give the source pixels unchanged: every
// texel and every corner at full alpha, under a blend whose destination
// factor is then zero and source factor one.
bool coversLikeACopy(const Texture2D* texture, const BlendFunc& blend, const Quad& quad) {
  if (!texture->isOpaque()) return false;
  if (blend != BlendFunc::premultiplied() && blend != BlendFunc::straightAlpha()) return false;
  for (const QuadVertex& v : quad.corners) {
    if (v.a != 255) return false;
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
  return maxX <= 0.f || maxY <= 0.f || minX >= view.width || minY >= view.height;
}

}  // namespace

void Renderer::addQuad(Texture2D* texture, const BlendFunc& blend, const Quad& quad) {
  if (!texture || outsideView(quad, projection_)) return;
  const bool opaque = coversLikeACopy(texture, blend, quad);
  if (!quads_.empty() && (texture != batchTexture_.get() || blend != batchBlend_ || opaque != batchOpaque_ ||
                          quads_.size() >= kMaxBatchQuads)) {
    flush();
  }
  if (quads_.empty()) {
    batchTexture_ = texture;
    batchBlend_ = blend;
    batchOpaque_ = opaque;
  }
  quads_.push_back(quad);
}

void Renderer::applyProjection() {
  float w = projection_.width > 0 ? projection_.width : 1.f;
  float h = projection_.height > 0 ? projection_.height : 1.f;
  // Orthographic 0..w, 0..h onto -1..1, column major.
  GLfloat mvp[16] = {2.f / w, 0, 0, 0, 0, 2.f / h, 0, 0, 0, 0, -1.f, 0, -1.f, -1.f, 0, 1.f};
  QD_GL(glUniformMatrix4fv(mvpLocation_, 1, GL_FALSE, mvp));
}

void Renderer::flush() {
  if (quads_.empty()) return;
  RefPtr<Texture2D> texture = batchTexture_;
  if (!program_ || !texture->bind()) {
    quads_.clear();
    batchTexture_.reset();
    return;
  }
  QD_GL(glUseProgram(program_));
  applyProjection();
  QD_GL(glUniform1i(textureLocation_, 0));
  QD_GL(glActiveTexture(GL_TEXTURE0));
  QD_GL(glBindTexture(GL_TEXTURE_2D, texture->getName()));
  if (batchOpaque_) {
    QD_GL(glDisable(GL_BLEND));
  } else {
    QD_GL(glEnable(GL_BLEND));
    QD_GL(glBlendFunc(batchBlend_.src, batchBlend_.dst));
  }
  QD_GL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_));
  QD_GL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(Quad)), quads_.data(),
                     GL_DYNAMIC_DRAW));
  QD_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
  const GLsizei stride = sizeof(QuadVertex);
  QD_GL(glEnableVertexAttribArray(kPosition));
  QD_GL(glEnableVertexAttribArray(kTexCoord));
  QD_GL(glEnableVertexAttribArray(kColor));
  QD_GL(glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(QuadVertex, x))));
  QD_GL(glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(QuadVertex, u))));
  QD_GL(glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(QuadVertex, r))));
  QD_GL(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads_.size() * 6), GL_UNSIGNED_SHORT, nullptr));
  ++drawCalls_;
  quadsDrawn_ += static_cast<int>(quads_.size());
  quads_.clear();
  batchTexture_.reset();
}

void Renderer::pushTarget(GLuint framebuffer, int width, int height) {
  flush();
  Target saved;
  QD_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.framebuffer));
  std::copy(viewport_, viewport_ + 4, saved.viewport);
  saved.projection = projection_;
  saved.clips = clips_;
  targets_.push_back(saved);
  clips_.clear();
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  viewport_[0] = viewport_[1] = 0;
  viewport_[2] = width;
  viewport_[3] = height;
  QD_GL(glViewport(0, 0, width, height));
  projection_ = Size(static_cast<float>(width), static_cast<float>(height));
  applyClip();
}

void Renderer::popTarget() {
  flush();
  if (targets_.empty()) return;
  Target saved = targets_.back();
  targets_.pop_back();
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved.framebuffer)));
  std::copy(saved.viewport, saved.viewport + 4, viewport_);
  QD_GL(glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]));
  projection_ = saved.projection;
  clips_ = saved.clips;
  applyClip();
}

void Renderer::pushClip(const Rect& worldRect) {
  flush();
  Rect clip = worldRect;
  if (!clips_.empty()) {
    const Rect& outer = clips_.back();
    float x0 = std::max(clip.getMinX(), outer.getMinX());
    float y0 = std::max(clip.getMinY(), outer.getMinY());
    float x1 = std::min(clip.getMaxX(), outer.getMaxX());
    float y1 = std::min(clip.getMaxY(), outer.getMaxY());
    clip = Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
  }
  clips_.push_back(clip);
  applyClip();
}

void Renderer::popClip() {
  flush();
  if (!clips_.empty()) clips_.pop_back();
  applyClip();
}

void Renderer::applyClip() {
  if (clips_.empty()) {
    QD_GL(glDisable(GL_SCISSOR_TEST));
    return;
  }
  const Rect& clip = clips_.back();
  float sx = projection_.width > 0 ? viewport_[2] / projection_.width : 1.f;
  float sy = projection_.height > 0 ? viewport_[3] / projection_.height : 1.f;
  auto x = static_cast<GLint>(std::floor(clip.getMinX() * sx)) + viewport_[0];
  auto y = static_cast<GLint>(std::floor(clip.getMinY() * sy)) + viewport_[1];
  auto w = static_cast<GLsizei>(std::ceil(clip.size.width * sx));
  auto h = static_cast<GLsizei>(std::ceil(clip.size.height * sy));
  QD_GL(glEnable(GL_SCISSOR_TEST));
  QD_GL(glScissor(x, y, std::max(0, w), std::max(0, h)));
}

}  // namespace engine
