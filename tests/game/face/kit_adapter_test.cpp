// The adapter over the real kit, headless: synthesis onto a packaged
// template with the stand-in analysis, the picture rendered into the
// adapter's frame buffer, and the failures the player must see.
#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/face/vl_mub_x.h"
#include "platform/gl/headless_context.h"
#include "tests/game/face/stand_in_analysis.h"
#include "tests/support/temp_dir.h"

namespace face_test {
namespace {

std::string packaged() { return std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/"; }

class KitAdapterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // The suite takes ownership from the smart pointer here, and TearDownTestSuite deletes the
    // context after the last test.
    context_ = gl::HeadlessContext::create(64, 64, &error).release();
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    StandInAnalysis::install();
    pixels_ = StandInAnalysis::photo();
    // photo_ is a fixture member, so it outlives the kits, which are local to the test bodies.
    photo_.width = photo_.height = velmora::templates::kSyntheticSide;
    photo_.pixels = static_cast<unsigned char*>(std::malloc(pixels_.size()));
    std::copy(pixels_.begin(), pixels_.end(), photo_.pixels);
  }
  void TearDown() override { StandInAnalysis::remove(); }

  // An adapter on the packaged kit with the photo and the template t's paths.
  std::unique_ptr<VlMubX> adapter(const std::string& commonParts = packaged() + "comparts",
                                  const char* templateName = "splash") {
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning a kit cannot do. A failed step is recorded and the kit is still handed back.
    auto kit = std::make_unique<VlMubX>();
    EXPECT_EQ(kit->Init((packaged() + "res").c_str(), commonParts.c_str(), false), 0);
    kit->SetImage(photo_);
    const std::string dir = packaged() + "narikiri/" + templateName;
    EXPECT_EQ(kit->SetTemplate((dir + "/face.mko").c_str()), 0);
    EXPECT_EQ(kit->SetExpression((dir + "/faceanim.txt").c_str()), 0);
    return kit;
  }
  static VlMub::MubParam params(int expression = 9, uint8_t lens = 0, uint8_t item = 0) {
    VlMub::MubParam param;
    param.expression = expression;
    param.lens = lens;
    param.item = item;
    return param;
  }
  static int opaquePixels(const VlMub::MubImg& picture) {
    int n = 0;
    // The fourth byte of each pixel is its alpha; a partly transparent pixel counts too.
    for (int i = 0; i < picture.width * picture.height; ++i) n += picture.pixels[i * 4 + 3] > 0;
    return n;
  }

  static gl::HeadlessContext* context_;
  std::vector<unsigned char> pixels_;
  VlMub::Img photo_;
};

gl::HeadlessContext* KitAdapterTest::context_ = nullptr;

TEST_F(KitAdapterTest, ARenderBeforeAnySynthesisRefusesAndLeavesGlAlone) {
  std::unique_ptr<VlMubX> kit = adapter();
  // These values differ from the context's own 64 by 64 size, so a Render that set a viewport
  // before refusing would show up below.
  glViewport(3, 4, 50, 60);
  VlMub::MubImg picture;
  EXPECT_EQ(kit->Render(picture), -1);
  // Starting from -1 means a query that wrote nothing cannot pass for frame buffer 0.
  GLint viewport[4], framebuffer = -1;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[3], 60);
  EXPECT_EQ(framebuffer, 0);
  EXPECT_EQ(picture.pixels, nullptr);
}

TEST_F(KitAdapterTest, ASynthesisedFaceRendersAndTheEngineGetsItsFrameBufferBack) {
  std::unique_ptr<VlMubX> kit = adapter();
  EXPECT_EQ(kit->Detect(), 0);
  ASSERT_EQ(kit->Synth(), 0);
  glViewport(1, 2, 33, 44);
  kit->SetParameter(params(9));
  VlMub::MubImg first;
  ASSERT_EQ(kit->Render(first), 0);
  EXPECT_EQ(first.width, 256);
  // 256 * 256 / 20 is 3276, so about a twentieth of the picture must be covered; an empty or
  // nearly empty picture fails.
  EXPECT_GT(opaquePixels(first), 256 * 256 / 20);
  // A second picture of the same model with another expression.
  kit->SetParameter(params(10));
  VlMub::MubImg second;
  ASSERT_EQ(kit->Render(second), 0);
  GLint viewport[4], framebuffer = -1;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  EXPECT_EQ(viewport[2], 33);
  EXPECT_EQ(framebuffer, 0);
}

// A failed synthesis leaves nothing to render, rather than the last model.
TEST_F(KitAdapterTest, AFailedSynthesisIsNotRendered) {
  std::unique_ptr<VlMubX> kit = adapter();
  // This first synthesis must succeed, so that there is an older model which the later Render
  // could wrongly draw.
  ASSERT_EQ(kit->Synth(), 0);
  velmora::setAnalysisEntry(nullptr);
  // The entry is passed on by address, so it is static and stays valid until TearDown puts null in
  // its place.
  static const velmora::AnalysisEntry failing{StandInAnalysis::init, StandInAnalysis::release,
                                              StandInAnalysis::setDirection,
                                              [](int, int, const unsigned char*, const unsigned char*, velmora::synthParam**) {
                                                return -4;
                                              }};
  velmora::setAnalysisEntry(&failing);
  EXPECT_NE(kit->Synth(), 0);
  kit->SetParameter(params());
  VlMub::MubImg picture;
  EXPECT_EQ(kit->Render(picture), -1);
}

TEST_F(KitAdapterTest, AMissingLensOrBeardFailsThePictureThatNeedsIt) {
  testing_support::TempDir noLens;
  // Only comparts.bin is copied, so Init still succeeds and the lack of the lens comes to light at
  // Render.
  ASSERT_EQ(std::system(("cp '" + packaged() + "comparts/comparts.bin' '" + noLens.path() + "'").c_str()), 0);
  std::unique_ptr<VlMubX> kit = adapter(noLens.path(), "seisan05_umigame");
  ASSERT_EQ(kit->Synth(), 0);
  VlMub::MubImg picture;
  kit->SetParameter(params(10, 1));
  EXPECT_EQ(kit->Render(picture), -2);
  kit->SetParameter(params(9, 0, 1));  // no item path set
  EXPECT_EQ(kit->Render(picture), -2);
  EXPECT_EQ(kit->SetItemPath((packaged() + "narikiri/seisan05_umigame/nothing").c_str()), -1);
  // With neither lens nor item the same model renders, so the earlier failures and the refused
  // item path have not spoiled it.
  kit->SetParameter(params(9));
  EXPECT_EQ(kit->Render(picture), 0);
  EXPECT_EQ(kit->SetItemPath((packaged() + "narikiri/seisan05_umigame/hige").c_str()), 0);
  // The same request that gave -2 above succeeds once a valid item path is set.
  kit->SetParameter(params(9, 0, 1));
  EXPECT_EQ(kit->Render(picture), 0);
}

TEST_F(KitAdapterTest, InitNeedsBothDirectories) {
  VlMubX kit;
  // The first directory is valid, so the missing common parts alone make Init fail.
  EXPECT_EQ(kit.Init((packaged() + "res").c_str(), "/nonexistent/comparts", false), -1);
  kit.SetImage(photo_);
  EXPECT_EQ(kit.Detect(), -1);
  EXPECT_EQ(kit.Synth(), -1);
}

}  // namespace
}  // namespace face_test
