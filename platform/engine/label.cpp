/*
 * Turns a string into a picture of its coverage, with an optional blurred copy beneath, and draws
 * both from that one texture. A change of text or layout runs relayout, which rasterizes and then
 * calls rebuildTexture; a shadow change calls rebuildTexture alone and reuses the kept coverage.
 * draw relies on the shadow's place and size that rebuildTexture recorded.
 */
#include "platform/engine/label.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace engine {

namespace {

// Transparent rows between the text and its shadow on the one picture, so
// filtering at either's edge never reaches the other.
constexpr int kShadowGap = 2;

// Copies coverage into a premultiplied white picture at row `top`.
void paintCoverage(const RasterizedText& text, int top, Image* image) {
  // Coverage goes into all four channels, which is white already multiplied by its alpha. The
  // picture must be at least as wide as the text; columns further right keep the caller's zeros.
  for (int y = 0; y < text.height; ++y) {
    const uint8_t* a = &text.alpha[static_cast<size_t>(y) * static_cast<size_t>(text.width)];
    uint8_t* p = &image->pixels[static_cast<size_t>(top + y) * static_cast<size_t>(image->width) * 4];
    for (int x = 0; x < text.width; ++x, p += 4) p[0] = p[1] = p[2] = p[3] = a[x];
  }
}

}  // namespace

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize) {
  return create(text, fontName, fontSize, Size(), TextHAlignment::Center, TextVAlignment::Top);
}

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                     TextHAlignment hAlign, TextVAlignment vAlign) {
  auto* label = new Label();
  return autoreleased(label, label->initWithString(text, fontName, fontSize, dimensions, hAlign, vAlign));
}

bool Label::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
  if (!Sprite::init()) return false;
  text_ = text;
  fontName_ = fontName;
  layout_.fontSize = fontSize;
  layout_.width = dimensions.width;
  layout_.height = dimensions.height;
  layout_.hAlign = hAlign;
  layout_.vAlign = vAlign;
  // The fields are filled directly and not through the setters, so the text is laid out once. A
  // font that fails does not fail the init; the label can be given another one later.
  relayout();
  return true;
}

void Label::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  relayout();
}

void Label::setFontName(const std::string& fontName) {
  // A font that failed to open is not tried again by setting the same name, because fontName_
  // already holds it.
  if (fontName == fontName_) return;
  fontName_ = fontName;
  relayout();
}

void Label::setFontSize(float size) {
  if (size == layout_.fontSize) return;
  layout_.fontSize = size;
  relayout();
}

void Label::setDimensions(const Size& dimensions) {
  if (dimensions.width == layout_.width && dimensions.height == layout_.height) return;
  layout_.width = dimensions.width;
  layout_.height = dimensions.height;
  relayout();
}

void Label::setHorizontalAlignment(TextHAlignment align) {
  if (align == layout_.hAlign) return;
  layout_.hAlign = align;
  relayout();
}

void Label::setVerticalAlignment(TextVAlignment align) {
  if (align == layout_.vAlign) return;
  layout_.vAlign = align;
  relayout();
}

void Label::relayout() {
  ++layoutCount_;
  std::string path = FileUtils::getInstance()->fullPathForFilename(fontName_);
  RasterizedText text;
  std::string error;
  if (path.empty() || !rasterizeText(path, text_, layout_, &text, &error)) {
    android_log_print(ANDROID_LOG_ERROR, "Label", "font '%s': %s", fontName_.c_str(),
                      path.empty() ? "not found" : error.c_str());
    // The empty result still goes on to rebuildTexture, so a failed layout clears the earlier text
    // instead of leaving it on the label.
    text = RasterizedText();
  }
  coverage_ = std::move(text);
  lineCount_ = coverage_.lineCount;
  rebuildTexture();
}

void Label::rebuildTexture() {
  // One picture: the text on top, its blurred shadow below, so a label
  // goes to GL in one batch.
  RasterizedText shadow;
  if (shadow_) {
    shadowRadius_ = static_cast<int>(std::ceil(shadowBlur_));
    shadow = blurCoverage(coverage_, shadowRadius_);
  }
  hasShadowPicture_ = shadow.width > 0 && shadow.height > 0;
  RefPtr<Texture2D> texture;
  if (coverage_.width > 0 && coverage_.height > 0) {
    Image image;
    // For text of 100 by 20 and a blurred copy of 106 by 26, the picture is 106 wide and 20 + 2 +
    // 26 = 48 high, and the shadow starts at row 22.
    image.width = std::max(coverage_.width, shadow.width);
    image.height = coverage_.height + (hasShadowPicture_ ? kShadowGap + shadow.height : 0);
    image.channels = 4;
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, 0);
    paintCoverage(coverage_, 0, &image);
    if (hasShadowPicture_) paintCoverage(shadow, coverage_.height + kShadowGap, &image);
    texture = Texture2D::createWithImage(std::move(image), true);
    shadowTop_ = coverage_.height + kShadowGap;
    shadowSize_ = Size(static_cast<float>(shadow.width), static_cast<float>(shadow.height));
  }
  setTexture(texture.get());
  float w = static_cast<float>(coverage_.width), h = static_cast<float>(coverage_.height);
  // The sprite's rectangle covers the text rows only, so Sprite::draw leaves out the shadow stored
  // below them.
  setTextureRect(Rect(0, 0, w, h), false, Size(w, h));
}

void Label::enableShadow(const Size& offset, float opacity, float blur) {
  shadow_ = true;
  shadowOffset_ = offset;
  // Kept within 0 to 1 so that its product with the label's opacity in draw fits a byte; half of
  // 255 rounds to 128.
  shadowOpacity_ = opacity < 0.f ? 0.f : (opacity > 1.f ? 1.f : opacity);
  shadowBlur_ = blur < 0.f ? 0.f : blur;
  rebuildTexture();
}

void Label::disableShadow() {
  if (!shadow_) return;
  shadow_ = false;
  rebuildTexture();
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  if (!renderer) return;
  Texture2D* texture = getTexture();
  if (shadow_ && hasShadowPicture_ && texture) {
    float r = static_cast<float>(shadowRadius_);
    // Moving back by the radius makes up for the blur's margin around the text: radius 3 and
    // offset (2, -2) put the corner at (-1, -5).
    Rect rect(shadowOffset_.width - r, shadowOffset_.height - r, shadowSize_.width, shadowSize_.height);
    float tw = static_cast<float>(texture->getPixelsWide()), th = static_cast<float>(texture->getPixelsHigh());
    auto opacity = static_cast<uint8_t>(std::lround(shadowOpacity_ * getDisplayedOpacity()));
    // Picture rows run down while y runs up, so the quad's lower edge takes the larger v: a shadow
    // in rows 22 to 48 of 48 gets 48/48 below and 22/48 above. It has to be added before
    // Sprite::draw to lie under the text.
    Quad quad = rectangleQuad(transform, rect, 0, (shadowTop_ + shadowSize_.height) / th, shadowSize_.width / tw,
                              shadowTop_ / th, Color3B::black(), opacity);
    renderer->addQuad(texture, getBlendFunc(), quad);
  }
  // A label draws its own text picture even inside a sprite batch.
  renderer->pushBatchTexture(nullptr);
  Sprite::draw(renderer, transform, flags);
  renderer->popBatchTexture();
}

}  // namespace engine
