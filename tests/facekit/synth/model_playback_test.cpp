// A model built from an injected analysis and a small template loads into
// the playback side on the headless context, with common parts that hold
// the textures model building leaves to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_render.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/analysis_seam.h"
#include "facekit/synth/vl_synth.h"
#include "platform/gl/headless_context.h"
#include "tests/facekit/synth/synth_resources.h"

namespace {

using namespace velmora;

TEST(ModelPlayback, BuiltModelLoads) {
  std::string error;
  auto context = gl::HeadlessContext::create(64, 64, &error);
  ASSERT_NE(context, nullptr) << error;
  synth_test::FakeAnalysis::install();
  synth_test::SynthResources res;
  faceBinMem common;
  const std::vector<unsigned char> grey(8 * 8 * 4, 128);
  for (int id : {3, 4, 13, 14, 15, 16}) ASSERT_EQ(common.addImage(id, grey.data(), 8, 8), 0);
  ASSERT_EQ(writeFaceBinFile((res.dir.path() + "comparts.bin").c_str(), common), 1);
  VlRender render;
  vlRect view{0, 0, 64, 64};
  ASSERT_EQ(render.Init(res.dir.path().c_str(), view, nullptr), 0);
  std::vector<unsigned char> rgb = synth_test::facePhoto();
  void* model = nullptr;
  {
    VlSynth synth;
    ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
    VlSynth::Img photo{200, 200, rgb.data(), nullptr};
    ASSERT_EQ(synth.MkOvrSynth(photo, res.templatePath.c_str(), &model), 0);
  }
  {
    VlFace face;
    EXPECT_EQ(face.Load(model), 0);
  }
  VlSynth::DestroyFaceBin(model);
  setAnalysisEntry(nullptr);
}

}  // namespace
