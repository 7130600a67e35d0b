// Colours: 8-bit RGB (node colour and tints), 8-bit RGBA (colour layers) and
// float RGBA (what drawing hands to GL).
#pragma once

#include <cstdint>

namespace engine {

struct Color3B {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;

  constexpr Color3B() = default;
  constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
  bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Color3B& o) const { return !(*this == o); }

  static constexpr Color3B white() { return Color3B(255, 255, 255); }
  static constexpr Color3B black() { return Color3B(0, 0, 0); }
};

struct Color4B {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;
  uint8_t a = 255;

  constexpr Color4B() = default;
  constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : r(red), g(green), b(blue), a(alpha) {}
  bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Color4F {
  float r = 1.f;
  float g = 1.f;
  float b = 1.f;
  float a = 1.f;

  constexpr Color4F() = default;
  constexpr Color4F(float red, float green, float blue, float alpha)
      : r(red), g(green), b(blue), a(alpha) {}
  // The colour with an 8-bit opacity, each channel / 255.
  static Color4F from(const Color3B& c, uint8_t opacity) {
    return Color4F(c.r / 255.f, c.g / 255.f, c.b / 255.f, opacity / 255.f);
  }
  static Color4F from(const Color4B& c) {
    return Color4F(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
  }
};

}  // namespace engine
