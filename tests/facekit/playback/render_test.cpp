// The face renderer on the headless context, drawn into the capture flow's
// frame buffer and read back: where the model's quadrants land, the neck
// rotation's direction, the blend results, eye closure, contact lenses,
// beards, and what a draw without a face does.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <lodepng.h>

#include "facekit/playback/face.h"
#include "facekit/playback/gl_state.h"
#include "facekit/playback/contact_lens.h"
#include "facekit/playback/hige.h"
#include "facekit/playback/render_grid.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_impl.h"
#include "facekit/playback/vl_render.h"
#include "platform/gl/gl_check.h"
#include "platform/gl/headless_context.h"
#include "tests/facekit/playback/playback_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace playback_test;
using velmora::VlCtlAnimation;
using velmora::VlFace;
using velmora::VlRender;

// Writes an 8-bit PNG of side n from a function of (u, v), rows as seen
// (first PNG row the top).
template <typename F>
void writePng(const std::string& path, int n, LodePNGColorType type, F valueAt) {
  // Only grey and RGBA are handled: any type other than LCT_GREY is laid out with four bytes a
  // pixel.
  const int channels = type == LCT_GREY ? 1 : 4;
  std::vector<unsigned char> px(size_t(n) * n * channels);
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      // PNG rows run downwards while v runs upwards, hence the flip: for n = 32 the first row gets
      // v = 0.984 and the last 0.016.
      const Rgba c = valueAt((col + 0.5f) / n, 1.0f - (row + 0.5f) / n);
      unsigned char* p = &px[(size_t(row) * n + col) * channels];
      // A grey picture takes its value from the colour's alpha, not its brightness, so a caller
      // describes a coverage mask through alpha, as the beard picture does.
      if (channels == 1) p[0] = uint8_t(c.a);
      else p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
    }
  // The colour type as given: no automatic conversion to a palette.
  lodepng::State state;
  state.encoder.auto_convert = 0;
  state.info_raw.colortype = type;
  state.info_png.color.colortype = type;
  std::vector<unsigned char> png;
  // A fatal check in a helper leaves only the helper; the calling test goes on with the failure
  // recorded.
  ASSERT_EQ(lodepng::encode(png, px, unsigned(n), unsigned(n), state), 0u);
  ASSERT_EQ(lodepng::save_file(png, path), 0u);
}

// Fixture that renders through one context shared by the suite, with a fresh renderer, face and
// frame buffer for each test. A test calls load(), then pose(), then draw(), and checks pixels of
// the returned copy; it can pose and draw again, or load another model into the same face.
class FaceRender : public ::testing::Test {
 protected:
  // The context has to exist before any test object does, because the FrameBuffer member already
  // calls GL in its constructor, ahead of SetUp.
  static void SetUpTestSuite() {
    std::string error;
    // The static pointer takes over ownership here, and TearDownTestSuite deletes the context
    // after the last test object is gone.
    context_ = gl::HeadlessContext::create(FrameBuffer::kSide, FrameBuffer::kSide, &error).release();
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }

  void SetUp() override {
    velmora::vlRect view{0, 0, FrameBuffer::kSide, FrameBuffer::kSide};
    ASSERT_EQ(render.Init(dir.path().c_str(), view, nullptr), 0);
    // Magenta appears nowhere in the fixture model, so a magenta pixel can only come from the
    // lens.
    writePng(dir.path() + "lens.png", 16, LCT_RGBA, [](float, float) { return kMagenta; });
  }

  // Loads the model and poses it as the capture flow does.
  void load(const ModelOptions& options = ModelOptions()) {
    // A second call in one test destroys the earlier model here, before the face is given the new
    // one.
    model = fixtureModel(options);
    ASSERT_EQ(face.Load(model.get()), 0);
    render.SetFace(&face);
    VlCtlAnimation* a = face.GetCtlAnimation();
    // With these parameters at 0 the picture depends on the values given to pose() and not on the
    // clock, which the pixel checks at fixed points rely on.
    for (auto id : {VlCtlAnimation::kHeadMotionX, VlCtlAnimation::kHeadMotionY, VlCtlAnimation::kHeadMotionZ,
                    VlCtlAnimation::kIdleMotion, VlCtlAnimation::kIdleWeight4, VlCtlAnimation::kBlink,
                    VlCtlAnimation::kEyeSway})
      a->SetParami(id, 0);
  }

  void pose(const velmora::vlRotation& neck = {0, 0, 0}, float close0 = 0, float close1 = 0,
            float expression0 = 0) {
    VlCtlAnimation* a = face.GetCtlAnimation();
    // Only weight 0 is given; the rest are zero, so no other expression takes part.
    float weights[VlCtlAnimation::kExpressWeights] = {expression0};
    // The clock steps around Express: with t at 1000 the updates are at 1000, 1010 and 2000. The
    // next pose starts at 2000, so time does not run backwards within a test.
    a->Update(t);
    a->Express(10, weights, 1.0f);
    a->Update(t + 10);
    a->Update(t + 1000);
    t += 1000;
    // Neck and eyes are set after the last Update, so no animation step comes between these values
    // and the draw.
    a->SetNeckRot(neck);
    a->SetEyeClose(VlCtlAnimation::kSide1, close1);
    a->SetEyeClose(VlCtlAnimation::kSide0, close0);
  }

  std::vector<unsigned char> draw() {
    // Clearing also binds the frame buffer and sets the full viewport, so Draw lands in it. read()
    // binds nothing itself and relies on the same frame buffer still being bound afterwards.
    fb.clear();
    EXPECT_EQ(render.Draw(), 0);
    EXPECT_TRUE(gl::checkErrors("draw", __FILE__, __LINE__));
    return fb.read();
  }

  static gl::HeadlessContext* context_;
  // Members are destroyed in reverse order: the model first, then face, renderer, frame buffer and
  // directory. The GL objects thus go while the suite's context still exists.
  testing_support::TempDir dir;
  FrameBuffer fb;
  VlRender render;
  VlFace face;
  std::unique_ptr<velmora::faceBinMem> model;
  long t = 1000;
};

gl::HeadlessContext* FaceRender::context_ = nullptr;

TEST_F(FaceRender, QuadrantsLandWhereTheTextureMappingPutsThem) {
  ASSERT_TRUE(fb.complete());
  load();
  pose();
  const auto px = draw();
  // The face fills the frame, so texture and screen coordinates agree: (0.2, 0.85) is column 51
  // and row 217, counted from the bottom.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.2f, 0.85f), kRed)) << FrameBuffer::at(px, 0.2f, 0.85f);
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.8f, 0.85f), kGreen)) << FrameBuffer::at(px, 0.8f, 0.85f);
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.2f, 0.15f), kBlue)) << FrameBuffer::at(px, 0.2f, 0.15f);
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.8f, 0.15f), kWhite)) << FrameBuffer::at(px, 0.8f, 0.15f);
  // The eyelid texture lies where it is mapped while the eyes are open.
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye0X, 0.63f), kYellow)) << FrameBuffer::at(px, kEye0X, 0.63f);
  // This point lies inside the open eye, between the lids at 0.58 and 0.62, and below 0.60, where
  // the lid texture is clear; the green skin therefore shows through.
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye0X, 0.585f), kGreen)) << FrameBuffer::at(px, kEye0X, 0.585f);
}

TEST_F(FaceRender, AnExpressionMovesTheSkinAroundItsCentre) {
  load();
  pose();
  auto px = draw();
  // At u 0.52 the resting skin is just right of the blue and white border. A shift by 0.05 brings
  // in what was at about 0.47, which is blue.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.52f, 0.3f), kWhite)) << FrameBuffer::at(px, 0.52f, 0.3f);
  // Weight 1 applies the whole shift of expression 0, with neck and eyes as before.
  pose({0, 0, 0}, 0, 0, 1.0f);
  px = draw();
  // The blue left half has moved right past the middle, near the mouth only.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.52f, 0.3f), kBlue)) << FrameBuffer::at(px, 0.52f, 0.3f);
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.52f, 0.1f), kWhite)) << FrameBuffer::at(px, 0.52f, 0.1f);
}

TEST_F(FaceRender, PicturesOfNoPowerOfTwoSideDrawWithoutMipmaps) {
  ModelOptions o;
  // OpenGL ES 2.0 treats a texture whose side is no power of two as incomplete if its filter uses
  // mipmaps, and it then samples as black; the coloured pixels below rule that out.
  o.imageSide = 100;
  load(o);
  pose();
  const auto px = draw();
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.2f, 0.85f), kRed)) << FrameBuffer::at(px, 0.2f, 0.85f);
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.8f, 0.15f), kWhite)) << FrameBuffer::at(px, 0.8f, 0.15f);
}

TEST_F(FaceRender, PositiveNeckRotationAboutZTurnsTheFaceClockwise) {
  load();
  pose({0, 0, 30});
  const auto px = draw();
  const float* pivot = face.impl()->face->pivot;  // drawing units
  // Where each screen point came from: the inverse of a clockwise turn.
  const float a = 30.0f * float(M_PI) / 180.0f;
  for (const auto& s : {std::pair<float, float>{0.55f, 0.85f}, {0.45f, 0.4f}, {0.7f, 0.55f}, {0.3f, 0.7f}}) {
    // Face coordinates 0 to 1 map to drawing units -2 to 2, so 4 * s - 2 puts the screen point in
    // the pivot's units, and adding 2 and dividing by 4 goes back.
    const float dx = 4 * s.first - 2 - pivot[0], dy = 4 * s.second - 2 - pivot[1];
    // Undoing a clockwise turn is a counter-clockwise one. For an offset of (0, 1) and 30 degrees
    // the source offset is (-0.5, 0.866), so what appears straight above the pivot came from its
    // upper left.
    const float sx = (pivot[0] + dx * std::cos(a) - dy * std::sin(a) + 2) / 4;
    const float sy = (pivot[1] + dx * std::sin(a) + dy * std::cos(a) + 2) / 4;
    EXPECT_TRUE(near(FrameBuffer::at(px, s.first, s.second), quadrant(sx, sy)))
        << s.first << ", " << s.second << ": " << FrameBuffer::at(px, s.first, s.second);
  }
  // Straight above the pivot the left half has come round.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.55f, 0.85f), kRed)) << FrameBuffer::at(px, 0.55f, 0.85f);
}

TEST_F(FaceRender, HalfAlphaAndTwoLayersBlendAsSourceAlphaWithAddedAlpha) {
  ModelOptions o;
  o.skinAlpha = 128;
  load(o);
  pose();
  auto px = draw();
  // Over the cleared buffer the red is weighted by its own alpha, 255 * 128 / 255 = 128, and the
  // alpha is added unweighted, 0 + 128. Weighting it too would give about 64.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.2f, 0.85f), Rgba{128, 0, 0, 128}, 3)) << FrameBuffer::at(px, 0.2f, 0.85f);

  // Green at half alpha over it: colour half and half, alphas added.
  o.overlay = true;
  load(o);
  pose();
  px = draw();
  // The first layer's red 128 is halved to 64, the green comes in at 128, and the alphas 128 + 128
  // = 256 are clamped to 255.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.2f, 0.85f), Rgba{64, 128, 0, 255}, 3)) << FrameBuffer::at(px, 0.2f, 0.85f);
}

TEST_F(FaceRender, ClosingAnEyeDrawsTheLidOverItAndLeavesTheOtherOpen) {
  load();
  pose({0, 0, 0}, 1.0f, 0.0f);
  const auto px = draw();
  // The same point showed skin with the eye open; the yellow part of the lid texture has now been
  // drawn down over it. The other eye is on the left, where the skin is red.
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye0X, 0.585f), kYellow)) << FrameBuffer::at(px, kEye0X, 0.585f);
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye1X, 0.585f), kRed)) << FrameBuffer::at(px, kEye1X, 0.585f);
}

TEST_F(FaceRender, ContactLensDrawsTheIrisInItsOwnColoursUntilUnset) {
  load();
  velmora::VlCtlItem* lens = face.GetCtlItem(VlFace::kContactLens);
  // Create only makes the item from the file; SetItem puts it on the face, UnsetItem takes it off,
  // and Destroy ends it.
  void* item = lens->Create((dir.path() + "lens.png").c_str());
  ASSERT_NE(item, nullptr);
  pose();
  lens->SetItem(item, 0);
  auto px = draw();
  // The point inside the open eye is used for both sides, since neither the lid texture nor
  // anything else opaque covers it.
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye0X, 0.585f), kMagenta)) << FrameBuffer::at(px, kEye0X, 0.585f);
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye1X, 0.585f), kMagenta)) << FrameBuffer::at(px, kEye1X, 0.585f);
  lens->UnsetItem(item);
  px = draw();
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye0X, 0.585f), kGreen)) << FrameBuffer::at(px, kEye0X, 0.585f);
  // The eye colour saved at loading is back, not white.
  float colour[3];
  // 0.3137255 is 80 / 255, a value the fixture stores in point 25 of its eyelid segments; white
  // would read 1.0.
  velmora::vlGetEyeColor(face.impl()->face, colour);
  EXPECT_NEAR(colour[0], 0.3137255f, 1e-6);
  EXPECT_EQ(lens->Destroy(item), 0);
}

TEST_F(FaceRender, LensOnAFaceWithoutEyeModeChangesNothing) {
  ModelOptions o;
  // This leaves the model's info word without kInfoEyeMode, the only difference from the lens test
  // above.
  o.eyeMode = false;
  load(o);
  velmora::VlCtlItem* lens = face.GetCtlItem(VlFace::kContactLens);
  void* item = lens->Create((dir.path() + "lens.png").c_str());
  ASSERT_NE(item, nullptr);
  pose();
  lens->SetItem(item, 0);
  float colour[3];
  velmora::vlGetEyeColor(face.impl()->face, colour);
  // Checked before any drawing: setting the lens must already leave the eye colour at its loaded
  // value.
  EXPECT_NEAR(colour[0], 0.3137255f, 1e-6);
  const auto px = draw();
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye0X, 0.585f), kGreen)) << FrameBuffer::at(px, kEye0X, 0.585f);
  lens->Destroy(item);
}

void writeBeard(const std::string& beardDir, bool text, bool png);

TEST_F(FaceRender, BeardCoversTheChinAndLeavesWithUnset) {
  load();
  const std::string beardDir = dir.path() + "beard";
  writeBeard(beardDir, false, true);
  velmora::VlCtlItem* beards = face.GetCtlItem(VlFace::kBeard);
  void* beard = beards->Create(beardDir.c_str());
  ASSERT_NE(beard, nullptr);
  pose();
  beards->SetItem(beard, 0);
  auto px = draw();
  const float chin = 0.2f;
  // The beard picture is a mask: its opaque middle turns the chin black, and the cheek point
  // checked next stays outside it.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.5f, chin), kBlack)) << FrameBuffer::at(px, 0.5f, chin);
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.2f, 0.85f), kRed)) << FrameBuffer::at(px, 0.2f, 0.85f);
  beards->UnsetItem(beard);
  px = draw();
  // Moved to 0.55 because 0.5 is the border between the blue and white quadrants, where filtering
  // mixes the two.
  EXPECT_TRUE(near(FrameBuffer::at(px, 0.55f, chin), kWhite)) << FrameBuffer::at(px, 0.55f, chin);
  EXPECT_EQ(beards->Destroy(beard), 0);
}

// Writes a beard directory: the point file of the given kind and the
// matching beard picture (opaque in the middle of the beard picture).
void writeBeard(const std::string& beardDir, bool text, bool png) {
  ASSERT_EQ(system(("mkdir -p '" + beardDir + "'").c_str()), 0);
  const float values[12] = {0.5f, 0.9f, 0.8f, 0.5f, 0.2f, 0.1f, 0.9f, 0.8f, 0.2f, 0.05f, 0.2f, 0.8f};
  // The text file is an addition, not an alternative: the mesh file is written in either case, so
  // a directory made with text holds both kinds.
  if (text) {
    ASSERT_EQ(velmora::writeHigePoints((beardDir + "/edpr12.txt").c_str(), values), 1);
  }
  ASSERT_EQ(velmora::writeHigeMesh((beardDir + "/hige_mesh.bin").c_str(), values), 1);
  if (png) {
    writePng(beardDir + "/hige.png", 32, LCT_GREY, [](float u, float v) {
      // Only the alpha matters here, as writePng stores it as the grey value.
      return Rgba{0, 0, 0, (u > 0.3f && u < 0.7f && v > 0.05f && v < 0.5f) ? 255 : 0};
    });
  } else {
    // An 8-bit grey TGA of 2 x 2, opaque.
    const unsigned char tga[] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0, 255, 255, 255, 255};
    std::ofstream(beardDir + "/hige.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
  }
}

TEST_F(FaceRender, BeardFilesListOrderAndSafeFitting) {
  load();
  velmora::VlCtlItem* beards = face.GetCtlItem(VlFace::kBeard);
  // With both point files the text and the TGA set are used.
  writeBeard(dir.path() + "both", true, true);
  // The text point file selects the TGA picture, but this directory has only hige.png, so creation
  // fails instead of falling back to the mesh and PNG pair.
  EXPECT_EQ(beards->Create((dir.path() + "both").c_str()), nullptr);
  writeBeard(dir.path() + "text", true, false);
  void* a = beards->Create((dir.path() + "text").c_str());
  void* b = beards->Create((dir.path() + "text").c_str());
  void* c = beards->Create((dir.path() + "text").c_str());
  ASSERT_TRUE(a && b && c);
  // The item handle starts with a pointer to its beard record; reading it through the cast depends
  // on that pointer staying the first field.
  auto beardOf = [](void* item) { return *static_cast<velmora::tag_vlHige**>(item); };
  beards->SetItem(a, 2);
  beards->SetItem(b, 1);
  beards->SetItem(c, 1);
  // The list is sorted by the second argument of SetItem, lowest first, and a newcomer goes ahead
  // of its equals: a at 2, b at 1 and c at 1 give c, b, a.
  velmora::tag_vlHige* list = face.impl()->face->beards;
  ASSERT_EQ(list, beardOf(c));
  ASSERT_EQ(list->next, beardOf(b));
  ASSERT_EQ(list->next->next, beardOf(a));
  // Setting a beard again moves it rather than linking it twice.
  beards->SetItem(a, 0);
  // At 0 the beard a moves from the tail to the head, giving a, c, b.
  EXPECT_EQ(face.impl()->face->beards, beardOf(a));
  EXPECT_EQ(beardOf(a)->next, beardOf(c));
  beards->UnsetItem(b);
  // The second call finds b no longer linked and has to leave a and c as they are.
  beards->UnsetItem(b);
  EXPECT_EQ(beardOf(c)->next, nullptr);
  // Destroying a beard still set takes it off the face first.
  beards->Destroy(a);
  EXPECT_EQ(face.impl()->face->beards, beardOf(c));
  beards->Destroy(b);
  beards->Destroy(c);
  EXPECT_EQ(face.impl()->face->beards, nullptr);

  // A chin on the mouth level leaves no division by zero in the fit.
  velmora::CharaSegment& contour = face.impl()->face->chara.segments[0];
  // Point 6 is the bottom of the contour circle, normally at 0.5 - 0.42 = 0.08, and point 7 its
  // clockwise neighbour. At 0.304 both lie among the mouth points, whose y is 0.30 to 0.31. The
  // change comes before the beard is created, so the fit works with it.
  contour.xy[6][1] = contour.xy[7][1] = 0.304f;
  void* d = beards->Create((dir.path() + "text").c_str());
  beards->SetItem(d, 0);
  velmora::tag_vlHige* fitted = face.impl()->face->beards;
  ASSERT_NE(fitted, nullptr);
  // The fit gives each grid vertex its own u and v, and a single infinity or nan among them would
  // fail here.
  for (int v = 0; v < velmora::vlGridVertices(); ++v)
    ASSERT_TRUE(std::isfinite(fitted->u[v]) && std::isfinite(fitted->v[v])) << v;
  draw();
  beards->Destroy(d);
}

TEST_F(FaceRender, LensImagesMustBeRgbaAndOnlyEyeTexturesChange) {
  load();
  writePng(dir.path() + "grey.png", 8, LCT_GREY, [](float, float) { return kWhite; });
  velmora::VlCtlItem* lens = face.GetCtlItem(VlFace::kContactLens);
  void* item = lens->Create((dir.path() + "grey.png").c_str());
  // Creating the item succeeds even for a grey picture; the colour type is only refused when the
  // lens is set, with a message on stderr and the contact mode left at 0.
  ASSERT_NE(item, nullptr);
  testing::internal::CaptureStderr();
  lens->SetItem(item, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "failed to contact lens image " + dir.path() + "grey.png\n");
  EXPECT_EQ(velmora::contactMode(), 0);
  lens->Destroy(item);
  unsigned char rgba[4] = {1, 2, 3, 4};
  for (int id : {0, 1, 17, 18}) {
    // Cleared on each pass, so the error read afterwards comes from this call and not from the id
    // before it.
    velmora::vlSetError(0);
    EXPECT_EQ(velmora::vluChangeTexture(face.impl()->face, face.impl()->textures, id, 1, 1, rgba), 0) << id;
    EXPECT_EQ(velmora::vlGetError(), velmora::kVlErrParam) << id;
  }
  EXPECT_EQ(velmora::vluChangeTexture(face.impl()->face, face.impl()->textures, 2, 1, 1, rgba), 1);
  // The face and its impl each keep a texture table, and a change has to reach both, or the two
  // would name different textures.
  EXPECT_EQ(face.impl()->face->textures[2], face.impl()->textures[2]);
}

TEST_F(FaceRender, TheFaceImageIsTakenAtLoadingWithRowsFromTheTop) {
  load();
  velmora::VlFaceImpl* f = face.impl();
  ASSERT_EQ(f->faceImageSize, 128);
  ASSERT_NE(f->faceImage, nullptr);
  // Stored from the bottom up, as the model's pictures are, the first pixel would be blue and this
  // byte 0.
  EXPECT_EQ(f->faceImage[0], 255);  // top-left red
  EXPECT_EQ(f->faceImage[1], 0);
  // The colours take three bytes a pixel, with alpha in an array of its own. The last pixel starts
  // at 49149, and its blue byte, at + 2, would be 0 if the rows were upside down and green stood
  // here.
  const size_t bottomRight = (128 * 128 - 1) * 3;
  EXPECT_EQ(f->faceImage[bottomRight + 2], 255);  // white
  EXPECT_EQ(f->faceAlpha[0], 255);
}

TEST_F(FaceRender, DrawWithoutAFaceLeavesTheBufferUntouched) {
  fb.clear();
  // A colour other than the zeros of fb.clear(), so that a draw which merely cleared the buffer
  // would also show up in the comparison.
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const auto before = fb.read();
  // Two ways of having no face: a renderer never initialised or given one, and an initialised one
  // whose face has not been loaded. Both draws return 0.
  VlRender idle;
  EXPECT_EQ(idle.Draw(), 0);
  VlFace empty;
  render.SetFace(&empty);
  EXPECT_EQ(render.Draw(), 0);
  EXPECT_EQ(fb.read(), before);
}

TEST_F(FaceRender, ItemControllersOutsideTheTypesAreNull) {
  EXPECT_EQ(face.GetCtlItem(VlFace::ItemType(5)), nullptr);
  EXPECT_EQ(face.GetCtlItem(VlFace::ItemType(-1)), nullptr);
  // The capture has to be in place before Create runs, since the tests below count the messages it
  // logs.
  testing_support::LogCapture log;
  EXPECT_EQ(face.GetCtlItem(VlFace::kContactLens)->Create((dir.path() + "none.png").c_str()), nullptr);
  EXPECT_EQ(log.count("Failed to load item: " + dir.path() + "none.png\n"), 1);
  // A lens path that does not fit the record's 256 bytes is refused.
  const std::string longDir = dir.path() + std::string(250, 'd');
  ASSERT_EQ(system(("mkdir -p '" + longDir + "' && cp '" + dir.path() + "lens.png' '" + longDir + "/'").c_str()), 0);
  EXPECT_EQ(face.GetCtlItem(VlFace::kContactLens)->Create((longDir + "/lens.png").c_str()), nullptr);
  EXPECT_EQ(log.count("Failed to load item: " + longDir + "/lens.png\n"), 1);
  // Beards need their point file.
  EXPECT_EQ(face.GetCtlItem(VlFace::kBeard)->Create(dir.path().c_str()), nullptr);
  EXPECT_EQ(face.GetCtlItem(VlFace::kHair)->Create(dir.path().c_str()), nullptr);
}

}  // namespace

namespace {

using namespace playback_test;

TEST_F(FaceRender, EyelidLinesFadeInAsTheEyeCloses) {
  ModelOptions o;
  o.lines = true;
  load(o);
  pose({0, 0, 0}, 0.0f, 1.0f);
  // Black at alpha 0.8 leaves a fifth of the red skin, 255 * 0.2 = 51, and the added alphas are
  // clamped to 255. The point at 0.577 is just below the lower lid line at 0.58.
  const auto px = draw();
  // Open eye: the line's alpha is 0, the lid texture shows.
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye0X, 0.61f), kYellow)) << FrameBuffer::at(px, kEye0X, 0.61f);
  // Closed eye: the line lies low, under the lid, at 0.8 alpha over the skin.
  EXPECT_TRUE(near(FrameBuffer::at(px, kEye1X, 0.577f), Rgba{51, 0, 0, 255}, 6)) << FrameBuffer::at(px, kEye1X, 0.577f);
}

bool sameState(const velmora::GlStateSnapshot& a, const velmora::GlStateSnapshot& b) {
  bool same = a.program == b.program && a.arrayBuffer == b.arrayBuffer && a.elementBuffer == b.elementBuffer &&
              a.activeTexture == b.activeTexture && a.texture2D == b.texture2D && a.blend == b.blend &&
              a.cull == b.cull && a.depth == b.depth && a.blendSrcRgb == b.blendSrcRgb &&
              a.blendDstRgb == b.blendDstRgb && a.blendSrcAlpha == b.blendSrcAlpha &&
              a.blendDstAlpha == b.blendDstAlpha && a.cullMode == b.cullMode && a.frontFace == b.frontFace &&
              a.unpackAlignment == b.unpackAlignment && a.attribCount == b.attribCount &&
              std::equal(a.viewport, a.viewport + 4, b.viewport);
  if (!same) ADD_FAILURE() << "program " << a.program << "/" << b.program << " texture " << a.texture2D << "/" << b.texture2D
                          << " unit " << a.activeTexture << "/" << b.activeTexture << " viewport " << a.viewport[0] << "/" << b.viewport[0]
                          << " blend " << int(a.blend) << "/" << int(b.blend) << " cull " << int(a.cull) << "/" << int(b.cull);
  // Runs only when the plain fields match, which includes attribCount, so the index is valid for
  // both snapshots; it stops at the first attribute that differs.
  for (int i = 0; same && i < a.attribCount; ++i) {
    const auto &x = a.attribs[i], &y = b.attribs[i];
    same = x.enabled == y.enabled && x.size == y.size && x.type == y.type && x.buffer == y.buffer &&
           x.stride == y.stride && x.pointer == y.pointer && std::equal(x.current, x.current + 4, y.current);
  }
  return same;
}

TEST_F(FaceRender, LoadingAndDrawingPutBackEveryPieceOfStateTheyChange) {
  // A state unlike the renderer's own: another program, unit 1 active, a
  // texture bound, blending and culling off, attribute arrays on.
  GLuint texture = 0, buffer = 0;
  glGenTextures(1, &texture);
  // Bound while unit 0 is active, before the switch to unit 1, so the two units hold different
  // bindings.
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(GL_TEXTURE1);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (GLuint k = 0; k < 4; ++k) {
    // Offsets 0, 4, 8 and 12 give each attribute its own pointer, so restoring one attribute's
    // settings to another would be noticed. The buffer needs no data, as only the settings are
    // compared.
    glVertexAttribPointer(k, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(uintptr_t(4 * k)));
    glEnableVertexAttribArray(k);
    glVertexAttrib4f(k, 0.25f, 0.5f, 0.75f, 1.0f);
  }
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  fb.clear();
  // Set after fb.clear(), which sets a viewport of its own; the odd numbers differ from the
  // renderer's full-frame view.
  glViewport(3, 5, 100, 90);
  velmora::GlStateSnapshot before{}, after{};
  velmora::saveGlState(&before);
  load();
  pose();
  // Turns on the background as well, so that the state its drawing changes is covered by the
  // comparison.
  render.EnableDrawBackground(true);
  // Called directly and not through draw(), whose clear would change the viewport and spoil the
  // comparison.
  render.Draw();
  velmora::saveGlState(&after);
  EXPECT_TRUE(sameState(before, after));
  EXPECT_TRUE(gl::checkErrors("state", __FILE__, __LINE__));
  // The context is shared with the other tests, so the arrays that refer to the buffer are
  // switched off before it is deleted.
  for (GLuint k = 0; k < 4; ++k) glDisableVertexAttribArray(k);
  glActiveTexture(GL_TEXTURE0);
  glDeleteBuffers(1, &buffer);
  glDeleteTextures(1, &texture);
}

}  // namespace
