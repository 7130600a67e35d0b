// Renders a built face model on its character template the way the capture
// scene does (the adapter's render steps over the playback classes): the
// template's expression text, the autonomous motions off, then per frame the
// expression settled, the neck rotation, the eye closure, the contact lens
// and the beard item, drawn into a 256 x 256 off-screen frame buffer and
// read back with row 0 at the top.
//
// Needs a current GL context (GL ES 2.0) on the calling thread.
#pragma once

#include <string>
#include <vector>

#include "tools/templates/render_table.h"

namespace velmora {
namespace templates {

constexpr int kFrameSide = 256;

// A rendered frame: kFrameSide x kFrameSide RGBA bytes, row 0 the top.
using Frame = std::vector<unsigned char>;

class TemplateRenderer {
 public:
  // requires: a current GL context; commonPartsDir holds comparts.bin and
  //           lens.png.
  explicit TemplateRenderer(const std::string& commonPartsDir);
  ~TemplateRenderer();
  TemplateRenderer(const TemplateRenderer&) = delete;
  TemplateRenderer& operator=(const TemplateRenderer&) = delete;

  // requires: container a face model container built on template t (a
  //           faceBinBase*); templateDir that template's folder.
  // ensures:  true with one frame per frame of t; false with *error set
  //           when the frame buffer, the model, the expression text or an
  //           item does not load.
  bool render(void* container, const std::string& templateDir, const RenderTemplate& t,
              std::vector<Frame>* frames, std::string* error);

 private:
  struct State;
  State* s_;
};

}  // namespace templates
}  // namespace velmora
