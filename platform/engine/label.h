// Text labels drawn with a TrueType font (text_rasterizer.h for the layout).
//
// The label is a sprite of its own text picture: white coverage tinted by
// the label's colour and faded by its opacity; the shadow's blurred copy
// lies below the text on the same picture, so a label is one GL batch. Its content size is the text
// box. The text is laid out again only when the text, font, size, box or
// alignment changes; setting the same text again costs nothing. A shadow
// is a blurred black copy drawn under the text, moved by its offset (design
// units, y up) at its own opacity (times the label's), blurred by `blur`
// pixels (rounded up to a whole radius). A font that cannot be opened
// leaves the label empty and logs why. Inside a sprite batch a label still
// draws its own picture.
#pragma once

#include <string>

#include "platform/engine/sprite.h"
#include "platform/engine/text_rasterizer.h"

namespace engine {

class Label : public Sprite {
 public:
  static Label* create(const std::string& text, const std::string& fontName, float fontSize);
  static Label* create(const std::string& text, const std::string& fontName, float fontSize,
                       const Size& dimensions, TextHAlignment hAlign,
                       TextVAlignment vAlign = TextVAlignment::Top);

  virtual bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign);

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setFontName(const std::string& fontName);
  const std::string& getFontName() const { return fontName_; }
  void setFontSize(float size);
  float getFontSize() const { return layout_.fontSize; }
  // (0, 0): no box, one line per "\n"; (w, 0): wrap to w, as high as the text.
  void setDimensions(const Size& dimensions);
  Size getDimensions() const { return Size(layout_.width, layout_.height); }
  void setHorizontalAlignment(TextHAlignment align);
  void setVerticalAlignment(TextVAlignment align);

  void enableShadow(const Size& offset, float opacity, float blur);
  void disableShadow();
  bool hasShadow() const { return shadow_; }

  // How many times the text has been laid out (for tests of the no-op rule).
  unsigned layoutCount() const { return layoutCount_; }
  int lineCount() const { return lineCount_; }

  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

 protected:
  Label() = default;

 private:
  void relayout();
  void rebuildTexture();

  std::string text_;
  std::string fontName_;
  TextLayout layout_;
  RasterizedText coverage_;
  bool shadow_ = false;
  Size shadowOffset_;
  float shadowOpacity_ = 0.f;
  float shadowBlur_ = 0.f;
  int shadowRadius_ = 0;
  bool hasShadowPicture_ = false;
  float shadowTop_ = 0.f;  // first row of the shadow on the picture
  Size shadowSize_;
  unsigned layoutCount_ = 0;
  int lineCount_ = 0;
};

}  // namespace engine
