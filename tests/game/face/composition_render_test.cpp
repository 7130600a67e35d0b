// The composition on a small sheet and the adapter's frame buffer, drawn
// headless: faces over the art, y from the bottom, clockwise rotation, the
// premultiplied blend, the rewritten description, the read-back and the GL
// state the face render gives back.
#include <GLES2/gl2.h>

#include <string>

#include "game/face/face_frame_buffer.h"
#include "game/face/file_commit.h"
#include "game/face/picture_composition.h"
#include "platform/engine/image.h"
#include "platform/engine/property_list.h"
#include "tests/platform/engine/render_fixture.h"

namespace face_test {
namespace {

using engine_test::Rgba;

// Draws pictures small enough to work out by hand and compares single pixels or GL state with the
// expected values. For the composition, the fixture puts a sheet and its description in a packaged
// folder and a face frame in the writable one; compose then runs composeSheet, commits, and reads
// the finished picture back from disk. The frame buffer tests issue GL calls themselves and check
// the storage size, the order and alpha of the pixels read back, and the state GlStateGuard
// restores. Both groups build on RenderTest.
constexpr int kArtWidth = 8, kArtHeight = 6;

// The art: every pixel different (red by x, green by y), opaque.
engine::Image art() {
  engine::Image image;
  image.width = kArtWidth;
  image.height = kArtHeight;
  image.channels = 4;
  for (int y = 0; y < kArtHeight; ++y) {
    // The largest values are 7 * 30 = 210 and 5 * 40 = 200, which fit a byte, and neighbours
    // differ by far more than the tolerance of same, so a shift by one pixel shows.
    for (int x = 0; x < kArtWidth; ++x) image.pixels.insert(image.pixels.end(), {uint8_t(x * 30), uint8_t(y * 40), 100, 255});
  }
  return image;
}

// A 4 x 4 frame, rows from the top: the top row red with a green first
// pixel, the rest white, the bottom-right pixel transparent and the one
// beside the bottom-left half-transparent blue.
engine::Image frame(const Rgba& body = {255, 255, 255, 255}) {
  // The marked pixels make the frame asymmetric, so a flip or a wrong turn changes the result.
  // Only the rows below the top one take the body colour.
  engine::Image image;
  image.width = image.height = 4;
  image.channels = 4;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      Rgba p = y == 0 ? Rgba{255, 0, 0, 255} : body;
      if (x == 0 && y == 0) p = {0, 255, 0, 255};
      if (x == 3 && y == 3) p = {0, 0, 0, 0};
      // Colour is stored unpremultiplied: blue stays 255 beside an alpha of 128.
      if (x == 1 && y == 3) p = {0, 0, 255, 128};
      image.pixels.insert(image.pixels.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)});
    }
  }
  return image;
}

// The picture's name stands twice under metadata, and the composition has to rewrite both entries.
const char kDescription[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "<key>frames</key><dict><key>piece.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
    "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
    "<key>sourceColorRect</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><string>{4,4}</string></dict></dict>"
    "<key>metadata</key><dict><key>format</key><integer>2</integer>"
    "<key>realTextureFileName</key><string>tiny.png</string>"
    "<key>textureFileName</key><string>tiny.png</string></dict>\n</dict>\n</plist>\n";

class CompositionTest : public engine_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    packaged_ = dir.path() + "packaged/";
    engine::FileUtils::createDirectories(packaged_);
    // The sheet is looked up by its bare name, so the asset root has to point at the folder that
    // holds it. The frame goes to the writable path instead.
    files->setAssetRoot(packaged_);
    std::string error;
    ASSERT_TRUE(engine::writePngFile(packaged_ + "tiny.png", art(), &error)) << error;
    ASSERT_TRUE(engine::FileUtils::writeFileAtomically(packaged_ + "tiny.plist", kDescription));
    writeFrame(frame());
  }
  void writeFrame(const engine::Image& image) {
    std::string error;
    ASSERT_TRUE(engine::writePngFile(engine::FileUtils::getInstance()->getWritablePath() + "f_1.png", image, &error));
  }
  // Composes the sheet with the placements and reads the result back.
  engine::Image compose(const tDrawPos* placements, size_t count) {
    const ComposeSheet sheet{"tiny", true, placements, count};
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    FileCommit commit(writable);
    // Runs before the composition because the frame keeps its file name between runs; a texture
    // still held from an earlier run would bring back the old pixels.
    forgetFrameTextures(sheet);
    std::string error;
    EXPECT_TRUE(composeSheet(sheet, &commit, &error)) << error;
    // composeSheet only stages its output, so compose_tiny.png can be read under its final name
    // only after the commit.
    EXPECT_TRUE(commit.commit());
    engine::Image out;
    EXPECT_TRUE(engine::readPngFile(writable + "compose_tiny.png", &out, &error)) << error;
    return out;
  }
  static Rgba at(const engine::Image& image, int x, int yFromTop) {
    // Pixel (5, 3) of the 8-wide, 4-channel sheet starts at byte (3 * 8 + 5) * 4 = 116.
    const uint8_t* p = &image.pixels[(static_cast<size_t>(yFromTop) * image.width + x) * image.channels];
    return {p[0], p[1], p[2], image.channels == 4 ? p[3] : 255};
  }
  // The same formula as art(), giving the value of a pixel no face has touched.
  static Rgba artAt(int x, int yFromTop) { return {x * 30, yFromTop * 40, 100, 255}; }

  std::string packaged_;
};

bool within(const Rgba& got, const Rgba& want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}
// Two levels of slack per channel absorb the rounding of 8-bit blending.
bool same(const Rgba& got, const Rgba& want) { return within(got, want, 2); }
bool exact(const Rgba& got, const Rgba& want) { return within(got, want, 0); }

TEST_F(CompositionTest, FacesLieOverTheArtAtTheirPlaceFromTheBottom) {
  // The placement gives the frame's centre, with y from the bottom. Centre (2, 2) of a 4 x 4 frame
  // spans y 0 to 4, which on a sheet 6 high is rows 2 to 5 from the top.
  const tDrawPos placement[] = {{1, 2, 2, 0, "f_1.png"}};
  const engine::Image out = compose(placement, 1);
  ASSERT_EQ(out.width, kArtWidth);
  ASSERT_EQ(out.height, kArtHeight);
  ASSERT_EQ(out.channels, 4);
  // The frame covers x 0..3 and the rows 2..5 from the top.
  EXPECT_PRED2(same, at(out, 0, 2), (Rgba{0, 255, 0, 255}));
  EXPECT_PRED2(same, at(out, 1, 2), (Rgba{255, 0, 0, 255}));
  EXPECT_PRED2(same, at(out, 2, 4), (Rgba{255, 255, 255, 255}));
  // Above the frame and to its right: the art.
  EXPECT_PRED2(same, at(out, 1, 1), artAt(1, 1));
  EXPECT_PRED2(same, at(out, 5, 3), artAt(5, 3));
  // A transparent frame pixel leaves the art; a half-transparent one blends.
  EXPECT_PRED2(same, at(out, 3, 5), artAt(3, 5));
  // The art here is {30, 200, 100}. Under blue at alpha 128 (a = 0.502) it becomes {15, 100, 178},
  // and the sheet stays opaque.
  const Rgba under = artAt(1, 5);
  const float a = 128 / 255.f;
  EXPECT_PRED2(same, at(out, 1, 5),
               (Rgba{int(under.r * (1 - a) + 0.5f), int(under.g * (1 - a) + 0.5f), int(255 * a + under.b * (1 - a) + 0.5f),
                     255}));
}

TEST_F(CompositionTest, RotationIsClockwise) {
  const tDrawPos placement[] = {{1, 4, 3, 90, "f_1.png"}};
  const engine::Image out = compose(placement, 1);
  // Covering x 2..5 and rows 1..4: the frame's top row is now its right
  // column, its green corner at the top right.
  EXPECT_PRED2(same, at(out, 5, 1), (Rgba{0, 255, 0, 255}));
  EXPECT_PRED2(same, at(out, 5, 2), (Rgba{255, 0, 0, 255}));
  // The frame's bottom-left pixel, white, lands here. A counter-clockwise turn would put the red
  // top-right pixel in its place.
  EXPECT_PRED2(same, at(out, 2, 1), (Rgba{255, 255, 255, 255}));
}

TEST_F(CompositionTest, TheDescriptionPointsToTheComposedPictureAndNothingElseChanges) {
  const tDrawPos placement[] = {{1, 2, 2, 0, "f_1.png"}};
  compose(placement, 1);
  engine::PlistValue packaged, composed;
  std::string error;
  ASSERT_TRUE(engine::readPropertyListFile(packaged_ + "tiny.plist", &packaged, &error)) << error;
  ASSERT_TRUE(engine::readPropertyListFile(
      engine::FileUtils::getInstance()->getWritablePath() + "compose_tiny.plist", &composed, &error))
      << error;
  EXPECT_EQ(composed.find("metadata")->find("textureFileName")->text(), "compose_tiny.png");
  EXPECT_EQ(composed.find("metadata")->find("realTextureFileName")->text(), "compose_tiny.png");
  // Making the two expected edits on the packaged tree and comparing whole trees means a change to
  // any other key fails the test.
  packaged.find("metadata")->set("textureFileName", engine::PlistValue::string("compose_tiny.png"));
  packaged.find("metadata")->set("realTextureFileName", engine::PlistValue::string("compose_tiny.png"));
  EXPECT_EQ(composed, packaged);
}

TEST_F(CompositionTest, ASecondRunOverwritesWithTheNewFrames) {
  const tDrawPos placement[] = {{1, 2, 2, 0, "f_1.png"}};
  compose(placement, 1);
  writeFrame(frame({0, 0, 255, 255}));
  const engine::Image out = compose(placement, 1);
  // Sheet pixel (2, 4) is frame pixel (2, 2), part of the body, so it turns from white to blue
  // only if the new file was loaded.
  EXPECT_PRED2(same, at(out, 2, 4), (Rgba{0, 0, 255, 255}));
}

TEST_F(CompositionTest, AMissingFrameFailsTheSheetAndStagesNothing) {
  const tDrawPos placement[] = {{1, 2, 2, 0, "absent_1.png"}};
  const ComposeSheet sheet{"tiny", true, placement, 1};
  FileCommit commit(engine::FileUtils::getInstance()->getWritablePath());
  std::string error;
  EXPECT_FALSE(composeSheet(sheet, &commit, &error));
  EXPECT_NE(error.find("absent_1.png"), std::string::npos);
  // The commit belongs to the caller, so after a failed sheet it is the caller who abandons it.
  commit.abandon();
  EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist("compose_tiny.plist"));
}

using FaceFrameBufferTest = engine_test::RenderTest;

// Reads the colour attachment of the framebuffer bound at the call, which has to be a
// renderbuffer. GL answers size queries only for the bound renderbuffer, so it is bound for the
// query and the previous binding put back.
GLint colourWidth() {
  GLint name = 0, width = 0, previous = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
  return width;
}

TEST_F(FaceFrameBufferTest, TheStorageFollowsTheRequestedSize) {
  FaceFrameBuffer buffer;
  EXPECT_EQ(buffer.setup(64), 0);
  EXPECT_EQ(colourWidth(), 64);
  // Going to a smaller size must reallocate the storage; keeping the 64-pixel one would leave the
  // width at 64.
  EXPECT_EQ(buffer.setup(32), 0);
  EXPECT_EQ(colourWidth(), 32);
  EXPECT_EQ(buffer.setup(0), -3);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(FaceFrameBufferTest, ThePictureHasItsTopRowFirstAndUnpremultipliesOnlyWhenAsked) {
  FaceFrameBuffer buffer;
  ASSERT_EQ(buffer.setup(4), 0);
  glViewport(0, 0, 4, 4);
  glClearColor(100 / 255.f, 50 / 255.f, 25 / 255.f, 128 / 255.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear ignores the viewport but obeys the scissor, so only the bottom row turns red and the
  // two ends of the picture can be told apart.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 1);  // the bottom row of GL
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // readPicture is static and takes no buffer, so it reads the bound framebuffer; both reads have
  // to come before framebuffer 0 is bound again.
  unsigned char* raw = FaceFrameBuffer::readPicture(4, false);
  unsigned char* straight = FaceFrameBuffer::readPicture(4, true);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ASSERT_NE(raw, nullptr);
  ASSERT_NE(straight, nullptr);
  EXPECT_PRED2(exact, (Rgba{raw[0], raw[1], raw[2], raw[3]}), (Rgba{100, 50, 25, 128}));
  // Unpremultiplying divides by alpha and drops the fraction: 100 * 255 / 128 = 199.2 gives 199,
  // 50 gives 99 and 25 gives 49.
  EXPECT_PRED2(exact, (Rgba{straight[0], straight[1], straight[2], straight[3]}), (Rgba{199, 99, 49, 128}));
  // A row is 4 pixels of 4 bytes, so row 3 starts at byte 48.
  const unsigned char* last = raw + 3 * 16;  // row 3 of the picture is GL's bottom row
  EXPECT_PRED2(exact, (Rgba{last[0], last[1], last[2], last[3]}), (Rgba{255, 0, 0, 255}));
  // At alpha 255 the division changes nothing, so both readings agree on this row.
  const unsigned char* opaque = straight + 3 * 16;
  EXPECT_PRED2(exact, (Rgba{opaque[0], opaque[1], opaque[2], opaque[3]}), (Rgba{255, 0, 0, 255}));
  std::free(raw);
  std::free(straight);
}

TEST_F(FaceFrameBufferTest, TheGuardGivesTheEngineItsStateBack) {
  glViewport(1, 2, 30, 40);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ZERO);
  glDisable(GL_CULL_FACE);
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  // Declared outside the block, buffer still exists during the checks. The binding of 0 found
  // below therefore comes from the guard, not from GL unbinding a deleted framebuffer.
  FaceFrameBuffer buffer;
  {
    // Saves the state when built and restores it at the closing brace, so it has to come before
    // setup, which binds another framebuffer.
    GlStateGuard guard;
    ASSERT_EQ(buffer.setup(16), 0);
    glViewport(0, 0, 16, 16);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glEnableVertexAttribArray(5);
  }
  // framebuffer and attribute start at values the checks reject, so a query that writes nothing
  // cannot pass.
  GLint viewport[4], framebuffer = -1, src = 0, dst = 0, attribute = 1;
  GLfloat clear[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribute);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[3], 40);
  EXPECT_EQ(framebuffer, 0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE);
  EXPECT_FLOAT_EQ(clear[2], 0.75f);
  EXPECT_EQ(attribute, 0);
}

}  // namespace
}  // namespace face_test
