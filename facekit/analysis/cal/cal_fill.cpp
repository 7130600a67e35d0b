// Scan-line flood fill of a zero region in a grey mask. Each zero run above
// and below a filled span contributes one seed, at its right end within
// the span. The seed stack is fixed; a push that would not fit stops the
// fill after the current span instead of writing past the stack.
#include <cstdlib>

#include "facekit/analysis/cal/cal_draw.h"
#include "facekit/contract.h"

namespace {

constexpr int kStackEntries = 4096;
constexpr int kPendingLimit = 4088;
constexpr long kPixelLimit = 1048576;

struct Seed {
  int x, y;
};

struct SeedStack {
  Seed* entries;
  int count;

  bool push(int x, int y) {
    if (count >= kStackEntries) return false;
    entries[count++] = {x, y};
    return true;
  }
};

// The seed of the neighbouring row for column k of a span, when that row's
// zero run ends here. False when the stack is full.
bool pushRunEnd(SeedStack& stack, const unsigned char* row, int k, int right, int width, int y) {
  if (row[k] != 0) return true;
  if (k == width - 1 || row[k + 1] != 0 || k == right) return stack.push(k, y);
  return true;
}

}  // namespace

void cal_fill(int seedX, int seedY, unsigned char value, unsigned char* img, int lastRow, int width,
              int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (void*)img, width, height);
  if (seedX < 0 || seedX >= width || seedY < 0 || seedY >= height || value == 0) return;
  if (lastRow > height - 1) lastRow = height - 1;
  int x = seedX, y = seedY;
  if (img[static_cast<long>(y) * width + x] != 0 && y != 0) {
    --y;
    if (img[static_cast<long>(y) * width + x] != 0 && x > 0) --x;
  }
  if (img[static_cast<long>(y) * width + x] != 0) return;

  SeedStack stack{static_cast<Seed*>(std::malloc(sizeof(Seed) * kStackEntries)), 0};
  if (!stack.entries) return;
  long filled = 0;
  for (;;) {
    unsigned char* row = img + static_cast<long>(y) * width;
    if (row[x] == 0) {
      int left = x, right = x;
      while (left > 1 && row[left - 1] == 0) --left;
      while (right < width - 1 && row[right + 1] == 0) ++right;
      bool room = true;
      for (int k = left; k <= right; ++k) {
        row[k] = value;
        ++filled;
        if (room && y > 0) room = pushRunEnd(stack, row - width, k, right, width, y - 1);
        if (room && y < lastRow) room = pushRunEnd(stack, row + width, k, right, width, y + 1);
      }
      if (!room || filled > kPixelLimit) break;
    }
    if (stack.count == 0) break;
    const Seed next = stack.entries[--stack.count];
    if (stack.count > kPendingLimit) break;
    x = next.x;
    y = next.y;
  }
  std::free(stack.entries);
}
