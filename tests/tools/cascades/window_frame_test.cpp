// The trainer's window frames: a point of a rendered patch maps back to the
// photo point it was sampled from, at any turn and scale, so the eye
// positions implied by windows found in a patch land on the photo.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "facekit/finder/st_image.h"
#include "tools/cascades/window_sampler.h"

namespace cascades {
namespace {

// A dark photo with one bright pixel, bottom-up words.
Photo dotPhoto(int width, int height, int dotX, int dotY) {
  Photo p;
  p.width = width;
  p.height = height;
  const int dark[3] = {10, 10, 10};
  const int bright[3] = {250, 250, 250};
  p.pixels.assign(size_t(width) * size_t(height), velmora::setrgb(dark));
  p.pixels[size_t(dotY) * size_t(width) + size_t(dotX)] = velmora::setrgb(bright);
  return p;
}

TEST(WindowFrame, PatchPointsMapBackToTheirPhotoPoints) {
  struct Case {
    float angle, scale;
  };
  // Turns in every quadrant (the axes' signs), magnified and shrunk.
  const Case cases[] = {{0.0f, 0.5f}, {0.6f, 0.5f}, {2.2f, 0.4f}, {-1.9f, 0.6f}, {-0.3f, 0.25f}};
  const Pyramid pyr(dotPhoto(64, 48, 37, 20));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scale " << c.scale);
    const int P = 40;
    const WindowFrame f{33.0f, 22.0f, c.scale, c.angle};
    WindowPatch patch;
    renderWindow(pyr, f, P, Jitter{}, &patch);
    // The bright spot's centre of mass in the patch (pixel centres at +0.5).
    double sum = 0.0, su = 0.0, sv = 0.0;
    const int side = patch.stride;
    for (int i = 0; i < side; ++i) {
      for (int j = 0; j < side; ++j) {
        const double w = std::max(0, patch.grey[size_t(i) * size_t(side) + size_t(j)] - 20);
        sum += w;
        su += w * (j + 0.5);
        sv += w * (i + 0.5);
      }
    }
    ASSERT_GT(sum, 0.0);
    float x = 0.0f, y = 0.0f;
    framePoint(f, P, float(su / sum), float(sv / sum), &x, &y);
    EXPECT_NEAR(x, 37.0f, 0.35f);
    EXPECT_NEAR(y, 20.0f, 0.35f);
  }
}

}  // namespace
}  // namespace cascades
