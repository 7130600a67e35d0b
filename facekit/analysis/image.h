// The analysis's image class: a width x height array of pixels with row
// pointers, rows from the top of the buffer. Instantiated for rgb colour
// pixels and for float planes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace velmora {

struct rgb {
  unsigned char r, g, b;
};

template <class T>
class Image {
 public:
  // A zeroed image; on a failed allocation (or a negative size) the image
  // is 0 x 0 and ok() is false.
  Image(int width, int height) {
    if (width < 0 || height < 0) return;
    const int64_t count = static_cast<int64_t>(width) * height;
    if (count > INT32_MAX) return;
    data = static_cast<T*>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(T)));
    access = static_cast<T**>(std::calloc(static_cast<size_t>(height > 0 ? height : 1), sizeof(T*)));
    if (!data || !access) {
      std::free(data);
      std::free(access);
      data = nullptr;
      access = nullptr;
      return;
    }
    for (int y = 0; y < height; ++y) access[y] = data + static_cast<int64_t>(y) * width;
    w = width;
    h = height;
  }
  ~Image() {
    std::free(data);
    std::free(access);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  bool ok() const { return data != nullptr; }
  int width() const { return w; }
  int height() const { return h; }
  T& at(int x, int y) { return access[y][x]; }
  const T& at(int x, int y) const { return access[y][x]; }

  T* data = nullptr;
  T** access = nullptr;

 private:
  int w = 0;
  int h = 0;
};

}  // namespace velmora
