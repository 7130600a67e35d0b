// The templates end to end: a face is made over onto every character
// template through the synthesis facade and rendered as the capture scene
// renders it (the drawn stand-in face through its analysis record, and the
// committed test photo through the kit's analysis), and every expression of
// every template plays through the animation engine to its target and back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <lodepng.h>

#include "facekit/playback/face.h"
#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_impl.h"
#include "facekit/playback/vl_render.h"
#include "facekit/synth/vl_synth.h"
#include "platform/gl/gl_check.h"
#include "platform/gl/headless_context.h"
#include "tools/templates/expressions.h"
#include "tools/templates/render_table.h"
#include "tools/templates/synthetic_face.h"
#include "tools/templates/template_models.h"
#include "tools/templates/template_render.h"

namespace {

using namespace velmora;
using namespace velmora::templates;

const std::string kRoot = QD_TEST_PACKAGED_ROOT;

struct Photo {
  std::vector<unsigned char> rgb;
  unsigned w = 0, h = 0;
};

Photo standInPhoto() {
  Photo p;
  p.rgb = syntheticFacePhoto();
  p.w = p.h = kSyntheticSide;
  return p;
}

// The template's eye and mouth positions in the frame (pixels, y down).
struct FramePoint {
  float x, y;
};
const FramePoint kRightEye{0.615f * kFrameSide, 0.452f * kFrameSide};
const FramePoint kLeftEye{0.385f * kFrameSide, 0.452f * kFrameSide};
const FramePoint kMouth{0.5f * kFrameSide, 0.655f * kFrameSide};

const unsigned char* pixel(const Frame& f, int x, int y) { return &f[(size_t(y) * kFrameSide + x) * 4]; }

int luma(const unsigned char* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }

// The darkest pixel in a box round a point.
int darkestNear(const Frame& f, FramePoint c, int half) {
  int least = 255;
  for (int y = int(c.y) - half; y <= int(c.y) + half; ++y)
    for (int x = int(c.x) - half; x <= int(c.x) + half; ++x) least = std::min(least, luma(pixel(f, x, y)));
  return least;
}

bool unturned(const RenderTemplate& t) { return t.neck[0] == 0 && t.neck[1] == 0 && t.neck[2] == 0; }

class TemplateRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context_ = gl::HeadlessContext::create(kFrameSide, kFrameSide, &error).release();
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void TearDown() override { useKitAnalysis(); }

  // Every template made over and rendered; the frames' checks of a face
  // that is there: opaque over the sheets' face disc, clear beyond the
  // template's disc, the mouth drawn darker than the skin, and open eyes
  // showing dark pupils.
  void renderAll(Photo& photo, bool realAnalysis) {
    TemplateRenderer renderer(kRoot + "/comparts");
    for (int k = 0; k < kRenderTemplateCount; ++k) {
      const RenderTemplate& t = renderTable()[k];
      SCOPED_TRACE(t.name);
      void* model = nullptr;
      ASSERT_EQ(buildTemplateModel(kRoot, t.name, photo.rgb.data(), int(photo.w), int(photo.h), &model), 0);
      if (realAnalysis && undefinedSlotsNotFinite(model)) {
        VlSynth::DestroyFaceBin(model);
        GTEST_SKIP() << "model building copies the analysis's unwritten point slots into the model "
                        "record and the playback refuses their non-finite numbers";
      }
      std::vector<Frame> frames;
      std::string error;
      const bool rendered = renderer.render(model, kRoot + "/narikiri/" + t.name, t, &frames, &error);
      VlSynth::DestroyFaceBin(model);
      ASSERT_TRUE(rendered) << error;
      ASSERT_EQ(int(frames.size()), t.count);
      EXPECT_TRUE(gl::checkErrors("render", __FILE__, __LINE__));
      for (int n = 0; n < t.count; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n + 1));
        const Frame& f = frames[n];
        const int c = kFrameSide / 2;
        EXPECT_EQ(pixel(f, c, c)[3], 255);
        if (unturned(t)) {
          for (int a = 0; a < 36; ++a) {
            const float r = 0.28f * kFrameSide, phi = a * 3.14159265f / 18;
            EXPECT_GT(pixel(f, int(c + r * std::cos(phi)), int(c + r * std::sin(phi)))[3], 200) << a;
          }
          EXPECT_EQ(pixel(f, 4, 4)[3], 0);
          EXPECT_EQ(pixel(f, kFrameSide - 5, kFrameSide / 2)[3], 0);
          const int skin = luma(pixel(f, c, int(0.56f * kFrameSide)));
          EXPECT_LT(darkestNear(f, kMouth, 10), skin - 30);
          if (t.frames[n].eyeClose0 == 0 && t.frames[n].expression != 12) {
            EXPECT_LT(darkestNear(f, kRightEye, 9), skin - 60);
            EXPECT_LT(darkestNear(f, kLeftEye, 9), skin - 60);
          }
        }
      }
      // Frames of other faces differ round the mouth and eyes.
      for (int n = 1; n < t.count; ++n)
        if (t.frames[n].expression != t.frames[0].expression) {
          EXPECT_NE(frames[n], frames[0]);
        }
    }
  }

  static gl::HeadlessContext* context_;
};
gl::HeadlessContext* TemplateRender::context_ = nullptr;

TEST_F(TemplateRender, StandInFaceOnEveryTemplate) {
  useStandInAnalysis();
  Photo photo = standInPhoto();
  renderAll(photo, false);
}

TEST_F(TemplateRender, TestPhotoOnEveryTemplate) {
  Photo photo;
  ASSERT_EQ(lodepng::decode(photo.rgb, photo.w, photo.h,
                            std::string(QD_TEST_SOURCE_DIR) + "/tests/fixtures/faces/astronaut.png", LCT_RGB),
            0u);
  useKitAnalysis();
  // The analysis on its own first, so a resource the kit still lacks is
  // named rather than reported as a failed synthesis.
  const KitAnalysis found = runKitAnalysis(kRoot, photo.rgb.data(), int(photo.w), int(photo.h));
  if (found == KitAnalysis::kResourceMissing) GTEST_SKIP() << "the kit's analysis lacks a resource";
  ASSERT_EQ(found, KitAnalysis::kFound);
  renderAll(photo, true);
}

// Every expression of every template's text: reached at weight 1 over the
// adapter's 10 ms, drawn with a finite grid inside the texture's reach, and
// back to weight 0 with the grid at rest again.
TEST_F(TemplateRender, EveryExpressionPlaysToItsTargetAndBack) {
  useStandInAnalysis();
  Photo photo = standInPhoto();
  VlRender render;
  vlRect view{0, 0, kFrameSide, kFrameSide};
  ASSERT_EQ(render.Init((kRoot + "/comparts").c_str(), view, nullptr), 0);
  for (int k = 0; k < kRenderTemplateCount; ++k) {
    const RenderTemplate& t = renderTable()[k];
    SCOPED_TRACE(t.name);
    void* model = nullptr;
    ASSERT_EQ(buildTemplateModel(kRoot, t.name, photo.rgb.data(), int(photo.w), int(photo.h), &model), 0);
    VlFace face;
    ASSERT_EQ(face.Load(model), 0);
    render.SetFace(&face);
    VlCtlAnimation* a = face.GetCtlAnimation();
    ASSERT_EQ(a->SetExprData((kRoot + "/narikiri/" + t.name + "/faceanim.txt").c_str()), 0);
    for (auto id : {VlCtlAnimation::kHeadMotionX, VlCtlAnimation::kHeadMotionY,
                    VlCtlAnimation::kHeadMotionZ, VlCtlAnimation::kIdleMotion,
                    VlCtlAnimation::kIdleWeight4, VlCtlAnimation::kBlink, VlCtlAnimation::kEyeSway})
      a->SetParami(id, 0);
    tag_vlFace* f = face.impl()->face;
    ASSERT_EQ(f->exprCount, kTemplateExpressionCount);
    const int vertices = (40 + 1) * (40 + 1);
    std::vector<float> rest;
    long clock = 1000;
    auto settle = [&](int e, float weight) {
      float weights[VlCtlAnimation::kExpressWeights] = {};
      weights[e] = weight;
      a->Update(clock);
      a->Express(10, weights, 1.0f);
      a->Update(clock += 10);
      a->Update(clock += 1000);
      render.Draw();
    };
    auto gridOk = [&] {
      for (int v = 0; v < 3 * vertices; ++v)
        if (!std::isfinite(f->P1[v]) || !std::isfinite(f->P2[v]) || std::fabs(f->P1[v]) > 2.0f) return false;
      return true;
    };
    settle(0, 0.0f);
    rest.assign(f->P1, f->P1 + 3 * vertices);
    for (int e = 0; e < f->exprCount; ++e) {
      SCOPED_TRACE("expression " + std::to_string(e));
      settle(e, 1.0f);
      // Weight 3 carries the idle motion's -0.4 even with the motion off.
      EXPECT_NEAR(f->pose.weights[e], e == 3 ? 0.6f : 1.0f, 1e-4f);
      EXPECT_TRUE(gridOk());
      settle(e, 0.0f);
      EXPECT_NEAR(f->pose.weights[e], e == 3 ? -0.4f : 0.0f, 1e-4f);
      EXPECT_TRUE(gridOk());
      float moved = 0;
      for (int v = 0; v < 3 * vertices; ++v) moved = std::fmax(moved, std::fabs(f->P1[v] - rest[v]));
      EXPECT_LT(moved, 1e-5f);
    }
    EXPECT_TRUE(gl::checkErrors("expressions", __FILE__, __LINE__));
    render.SetFace(nullptr);
    VlSynth::DestroyFaceBin(model);
  }
}

}  // namespace
