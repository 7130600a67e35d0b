// A headless OpenGL ES 2.0 context: EGL on the surfaceless Mesa platform
// with a pbuffer surface, so frame buffer 0 is defined and reads back.
#pragma once

#include <memory>
#include <string>

namespace gl {

class HeadlessContext {
 public:
  // Creates and makes current a context with an RGBA8 + depth pbuffer of the
  // given size. Null with a reason in *error when EGL refuses.
  static std::unique_ptr<HeadlessContext> create(int width, int height, std::string* error);
  ~HeadlessContext();

  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  bool makeCurrent();
  void swapBuffers();
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HeadlessContext() = default;
  void* display_ = nullptr;
  void* surface_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace gl
