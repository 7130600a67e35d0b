#include "facekit/finder/face_crop.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Photo {
  std::vector<int> pixels;
  st_image img{};
  // Grey background of 40 with a bright round spot of radius 6 at (px, py).
  Photo(int w, int h, float px, float py) : pixels(size_t(w) * h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const float d = std::hypot(float(x) - px, float(y) - py);
        const int v = d < 6.0f ? 240 : 40;
        const int c[3] = {v, v, v};
        pixels[size_t(y) * w + x] = setrgb(c);
      }
    }
    img = {w, h, pixels.data()};
  }
};

scanParam oneFace(int x, int y, int w, int angle) {
  scanParam r{};
  r.count = 1;
  r.rect[0][0] = x, r.rect[0][1] = y, r.rect[0][2] = w, r.rect[0][3] = w;
  r.centre[0][0] = float(x) + float(w) / 2.0f;
  r.centre[0][1] = float(y) + float(w) / 2.0f;
  r.angle[0] = angle;
  r.score[0] = 1.0f;
  return r;
}

// The crop of one face, released at the end.
struct OneFaceCrop {
  scanParam faces;
  faceCropSet set{};
  int result = -1;
  OneFaceCrop(const st_image& photo, int x, int y, int w, int angle, int pass)
      : faces(oneFace(x, y, w, angle)) {
    EXPECT_EQ(rotTextureByFaceRot(&set, &faces), 0);
    result = rotTextureSet(&set, &faces, &photo, pass, 0);
  }
  ~OneFaceCrop() { releaseFaceCrops(&set); }
  const faceCrop_st& crop() const { return set.crops[0]; }
};

// Centroid of the bright spot in a crop.
void spotCentre(const st_image& img, float* out) {
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if ((img.pixels[y * img.width + x] & 255) > 140) {
        sx += x, sy += y, n += 1;
      }
    }
  }
  ASSERT_GT(n, 0);
  out[0] = float(sx / n);
  out[1] = float(sy / n);
}

TEST(FaceCrop, UprightFaceOfWidth100) {
  Photo photo(512, 512, 0, 0);
  OneFaceCrop one(photo.img, 150, 150, 100, 0, 0);
  ASSERT_EQ(one.result, 0);
  const faceCropSet& set = one.set;
  const faceCrop_st& f = one.crop();
  EXPECT_EQ(f.ref[0], 110);  // 220 / 2
  EXPECT_EQ(f.ref[1], 100);  // 240 / 2 + 240 / -12
  EXPECT_EQ(f.image.width, 288);
  EXPECT_EQ(f.image.height, 314);
  EXPECT_FLOAT_EQ(f.zoom, 288.0f / 220.0f);
  EXPECT_FLOAT_EQ(f.centre[0], 200.0f);
  // The working copy is in crop pixels: moved by (E - t, G - u), scaled.
  EXPECT_EQ(set.work.rect[0][0], int(60 * f.zoom));
  EXPECT_EQ(set.work.rect[0][1], int(50 * f.zoom));
  EXPECT_EQ(set.work.rect[0][2], int(100 * f.zoom));
  EXPECT_NEAR(set.work.centre[0][0], 110 * f.zoom, 1e-3);

  // A result at the crop reference point maps back to the face centre.
  scanParam eyes[2]{};
  eyes[0].count = 1;
  eyes[0].centre[0][0] = 110 * f.zoom;
  eyes[0].centre[0][1] = 100 * f.zoom;
  rotTextureSetRev(&set, eyes, 1);
  EXPECT_NEAR(eyes[0].centre[0][0], 200.0f, 1e-3);
  EXPECT_NEAR(eyes[0].centre[0][1], 200.0f, 1e-3);
}

// A spot cut into the crop lands where the transform says, and mapping it
// back from the crop gives the spot within one pixel.
TEST(FaceCrop, CropAndReverseMappingAgreeWithinAPixel) {
  const float spotX = 228.0f, spotY = 176.0f;
  Photo photo(400, 400, spotX, spotY);
  for (int angle : {0, 20, -20}) {
    for (int pass : {0, 1}) {
      OneFaceCrop one(photo.img, 150, 150, 100, angle, pass);
      ASSERT_EQ(one.result, 0);
      const faceCrop_st& f = one.crop();
      EXPECT_FLOAT_EQ(f.angle, float(angle + (pass == 1 ? 90 : 0)));
      // Where the documented transform puts the spot.
      float want[2] = {spotX, spotY};
      rotTextureSetPts(want, 1, 200, 200, float(f.ref[0]), float(f.ref[1]), f.cosT, -f.negSinT);
      float got[2] = {0, 0};
      spotCentre(f.image, got);
      EXPECT_NEAR(got[0], want[0] * f.zoom, 1.5f) << angle << " pass " << pass;
      EXPECT_NEAR(got[1], want[1] * f.zoom, 1.5f) << angle << " pass " << pass;
      scanParam eyes[2]{};
      eyes[0].count = 1;
      eyes[0].centre[0][0] = got[0];
      eyes[0].centre[0][1] = got[1];
      rotTextureSetRev(&one.set, eyes, 1);
      EXPECT_NEAR(eyes[0].centre[0][0], spotX, 1.0f) << angle << " pass " << pass;
      EXPECT_NEAR(eyes[0].centre[0][1], spotY, 1.0f) << angle << " pass " << pass;
    }
  }
}

// The crop pixel by pixel as the steps give it (each point turned with
// rotpts, sampled with interporgb, the crop resized with contractImage_if_ac)
// against rotTextureSet's, bit for bit, on a photo of random words, for
// faces turned by a few angles and passes, part of them past the photo's
// edge.
TEST(FaceCrop, CropsMatchThePointByPointSteps) {
  std::vector<int> words(400 * 300);
  uint32_t seed = 7;
  for (int& w : words) w = int(seed = seed * 1664525u + 1013904223u);
  const st_image photo{400, 300, words.data()};
  const struct {
    int x, y, w, angle, pass;
  } faces[] = {{120, 80, 90, 0, 0}, {100, 60, 120, 14, 0}, {150, 90, 70, -20, 0}, {20, 10, 110, 6, 1}, {250, 150, 100, -7, 3}};
  for (const auto& face : faces) {
    OneFaceCrop one(photo, face.x, face.y, face.w, face.angle, face.pass);
    ASSERT_EQ(one.result, 0);
    const faceCrop_st& f = one.crop();
    std::vector<int> cut(size_t(f.plan.srcW) * f.plan.srcH);
    for (int l = 0; l < f.plan.srcH; ++l) {
      for (int m = 0; m < f.plan.srcW; ++m) {
        float p[2] = {float(m), float(l)};
        rotpts(p, 1, f.cosT, f.negSinT, float(f.ref[0]), float(f.ref[1]));
        int v[3];
        interporgb(v, p[0] - float(f.ref[0]) + f.centre[0], p[1] - float(f.ref[1]) + f.centre[1], &photo);
        cut[size_t(l) * f.plan.srcW + m] = setrgb(v);
      }
    }
    const st_image whole{f.plan.srcW, f.plan.srcH, cut.data()};
    const int k = f.plan.srcW < f.plan.srcH ? f.plan.srcW : f.plan.srcH;
    st_image want{};
    ASSERT_EQ(contractImage_if_ac(&whole, &want, float(k) / kCropShortSide), 0);
    ASSERT_EQ(want.width, f.image.width);
    ASSERT_EQ(want.height, f.image.height);
    const size_t n = size_t(want.width) * want.height;
    EXPECT_EQ(std::vector<int>(f.image.pixels, f.image.pixels + n), std::vector<int>(want.pixels, want.pixels + n))
        << "angle " << face.angle << " pass " << face.pass;
    releaseImagePixels(&want);
  }
}

TEST(FaceCrop, DegenerateFaceGetsNoCrop) {
  Photo photo(64, 64, 0, 0);
  OneFaceCrop one(photo.img, 10, 10, 0, 0, 0);
  EXPECT_EQ(one.result, 1);
  EXPECT_EQ(one.crop().image.pixels, nullptr);
}

// One set cutting crops of different sizes in turn (a small one after a
// larger, a larger after both, a tall face whose crop is longer), each
// after the last was deleted and so from the buffers it kept: the same
// pixels, grey values and integral image as a set of its own.
TEST(FaceCrop, ReusedBuffersGiveTheCropsOfFreshOnes) {
  Photo photo(512, 512, 260, 240);
  const int rects[][4] = {{180, 160, 160, 160}, {220, 200, 60, 60}, {150, 120, 220, 220}, {230, 150, 60, 140}};
  faceCropSet reused{};
  for (const auto& rect : rects) {
    scanParam faces = oneFace(rect[0], rect[1], rect[2], 10);
    faces.rect[0][3] = rect[3];
    ASSERT_EQ(rotTextureByFaceRot(&reused, &faces), 0);
    ASSERT_EQ(rotTextureSet(&reused, &faces, &photo.img, 0, 0), 0);
    faceCropSet fresh{};
    ASSERT_EQ(rotTextureByFaceRot(&fresh, &faces), 0);
    ASSERT_EQ(rotTextureSet(&fresh, &faces, &photo.img, 0, 0), 0);
    const faceCrop_st& a = reused.crops[0];
    const faceCrop_st& b = fresh.crops[0];
    ASSERT_EQ(a.image.width, b.image.width);
    ASSERT_EQ(a.image.height, b.image.height);
    const size_t n = size_t(a.image.width) * a.image.height;
    EXPECT_EQ(std::vector<int>(a.image.pixels, a.image.pixels + n), std::vector<int>(b.image.pixels, b.image.pixels + n));
    EXPECT_EQ(std::vector<int>(a.grey, a.grey + n), std::vector<int>(b.grey, b.grey + n));
    EXPECT_EQ(std::vector<int>(a.integral, a.integral + n), std::vector<int>(b.integral, b.integral + n));
    releaseFaceCrops(&fresh);
    rotTextureDelete(&reused);
  }
  releaseFaceCrops(&reused);
}

TEST(FaceCrop, OnlyFacesWithBothEyesStay) {
  scanParam faces{};
  faces.count = 3;
  for (int i = 0; i < 3; ++i) faces.rect[i][0] = 10 * (i + 1);
  scanParam eyes[6]{};
  const int eyeCounts[6] = {0, 1, 1, 1, 1, 0};  // face 0 lacks eye 1, face 2 eye 2
  for (int i = 0; i < 6; ++i) {
    eyes[i].count = eyeCounts[i];
    eyes[i].centre[0][0] = float(100 + i);
  }
  afterDetectEyes(&faces, eyes);
  ASSERT_EQ(faces.count, 1);
  EXPECT_EQ(faces.rect[0][0], 20);
  EXPECT_FLOAT_EQ(eyes[0].centre[0][0], 102);
  EXPECT_FLOAT_EQ(eyes[1].centre[0][0], 103);
}

}  // namespace
}  // namespace velmora
