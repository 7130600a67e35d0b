#include "platform/engine/label.h"

#include <cmath>

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace engine {

namespace {

// A premultiplied white picture whose alpha is the coverage.
RefPtr<Texture2D> coverageTexture(const RasterizedText& text) {
  if (text.width <= 0 || text.height <= 0) return RefPtr<Texture2D>();
  Image image;
  image.width = text.width;
  image.height = text.height;
  image.channels = 4;
  image.pixels.resize(text.alpha.size() * 4);
  for (size_t i = 0; i < text.alpha.size(); ++i) {
    uint8_t a = text.alpha[i];
    image.pixels[i * 4] = image.pixels[i * 4 + 1] = image.pixels[i * 4 + 2] = image.pixels[i * 4 + 3] = a;
  }
  return RefPtr<Texture2D>(Texture2D::createWithImage(image, true));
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
  relayout();
  return true;
}

void Label::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  relayout();
}

void Label::setFontName(const std::string& fontName) {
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
    text = RasterizedText();
  }
  coverage_ = std::move(text);
  lineCount_ = coverage_.lineCount;
  RefPtr<Texture2D> texture = coverageTexture(coverage_);
  setTexture(texture.get());
  float w = static_cast<float>(coverage_.width), h = static_cast<float>(coverage_.height);
  setTextureRect(Rect(0, 0, w, h), false, Size(w, h));
  if (shadow_) rebuildShadow();
}

void Label::enableShadow(const Size& offset, float opacity, float blur) {
  shadow_ = true;
  shadowOffset_ = offset;
  shadowOpacity_ = opacity < 0.f ? 0.f : (opacity > 1.f ? 1.f : opacity);
  shadowBlur_ = blur < 0.f ? 0.f : blur;
  rebuildShadow();
}

void Label::disableShadow() {
  shadow_ = false;
  shadowTexture_.reset();
}

void Label::rebuildShadow() {
  shadowRadius_ = static_cast<int>(std::ceil(shadowBlur_));
  shadowTexture_ = coverageTexture(blurCoverage(coverage_, shadowRadius_));
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  if (!renderer) return;
  if (shadow_ && shadowTexture_) {
    float r = static_cast<float>(shadowRadius_);
    Rect rect(shadowOffset_.width - r, shadowOffset_.height - r, static_cast<float>(shadowTexture_->getPixelsWide()),
              static_cast<float>(shadowTexture_->getPixelsHigh()));
    auto opacity = static_cast<uint8_t>(std::lround(shadowOpacity_ * getDisplayedOpacity()));
    Quad quad = rectangleQuad(transform, rect, 0, 1, 1, 0, Color3B::black(), opacity);
    renderer->addQuad(shadowTexture_.get(), getBlendFunc(), quad);
  }
  // A label draws its own text picture even inside a sprite batch.
  renderer->pushBatchTexture(nullptr);
  Sprite::draw(renderer, transform, flags);
  renderer->popBatchTexture();
}

}  // namespace engine
