// The capture flow over the stub kit: the photo, its detection and pop-up,
// the 26 syntheses with their 48 frames, and every way the run can fail or
// be interrupted, with real worker threads.
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "game/face/camera_access.h"
#include "game/state/tutorial_info.h"
#include "tests/game/face/capture_fixture.h"

namespace face_test {
namespace {

// Runs the capture scene against a scripted kit: a test arranges results or failures, delivers a
// photo, taps pop-up buttons, then reads the script's counters and the files in the writable
// folder. Holding the script stops a worker at a gate, so the test thread can act while the work
// is unfinished; releasing it lets the run go on. Results reach the scene through the main queue,
// so tests tick frames until a pop-up or a count appears. No GL context is created here, so even a
// run that builds every template ends in the failure pop-up.
bool fileExists(const std::string& name) {
  struct stat info;
  return ::stat((engine::FileUtils::getInstance()->getWritablePath() + name).c_str(), &info) == 0;
}

// How many frames templates 0 .. count - 1 render.
int framesOf(int count) {
  // The sum is also the index in script->params of the first frame of template count. Template 0
  // has one frame and main has three, so framesOf(2) is 4 and params[4] belongs to template 2.
  int frames = 0;
  for (int t = 0; t < count; ++t) frames += kTemplateFrames[t].count;
  return frames;
}

using CaptureFlowTest = CaptureTest;

TEST_F(CaptureFlowTest, RetakeSceneShowsTheCameraAtOnceWithTheBackButtonOffUntilTheFirstResult) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->getBaseLayer()->isVisible());
  EXPECT_EQ(scene->getOpeningLayer(), nullptr);
  EXPECT_FALSE(scene->getBackButton()->isEnabled());
  deliverPhoto(scene);
  // Delivering the photo only starts the detection, so the button must stay off until the result
  // has come back.
  EXPECT_FALSE(scene->getBackButton()->isEnabled());
  ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupOk);
  EXPECT_TRUE(scene->getBackButton()->isEnabled());
  EXPECT_EQ(scene->getLoadingLayer(), nullptr);
}

TEST_F(CaptureFlowTest, RegistrationShowsTheIntroTextsAndThenTheCameraButton) {
  CameraScene* scene = startScene(CameraScene::kSceneRegistration);
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->getOpeningLayer(), nullptr);
  EXPECT_FALSE(scene->getBaseLayer()->isVisible());
  auto buttons = [scene] {
    int n = 0;
    for (engine::Node* child : scene->getOpeningLayer()->getChildren()) n += dynamic_cast<engine::ControlButton*>(child) ? 1 : 0;
    return n;
  };
  // At 60 frames a second this is five seconds without a button; the 70 frames after it bring the
  // total to 370, about 6.2 seconds, by which time exactly one must be there.
  tick(5 * 60);
  EXPECT_EQ(buttons(), 0);
  tick(70);
  EXPECT_EQ(buttons(), 1);
}

// The whole run without a GL context: every template is built and every
// frame written, and the composition, which needs GL, fails the run
// without advancing the tutorial.
TEST_F(CaptureFlowTest, AllTemplatesAreBuiltAndRenderedInOrder) {
  // A known step, so that the check at the end can tell that the failed run did not advance it.
  user()->setTutorialStep(1);
  CameraScene* scene = startScene(CameraScene::kSceneRegistration);
  detect(scene);
  // Held before the tap, so the first synthesis cannot finish and the state and the first tip can
  // be checked before the run moves on.
  script->hold();
  tapPopup(scene, CameraPopup::kButtonOk);
  EXPECT_EQ(scene->getCameraSceneState(), CameraScene::kStateSynthesising);
  ASSERT_NE(scene->getTipsLabel(), nullptr);
  EXPECT_EQ(scene->getTipsLabel()->getString(), kSynthesisTips[0]);
  script->release();
  ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  EXPECT_EQ(script->synths.load(), kTemplateCount);
  EXPECT_EQ(script->renders.load(), 48);
  // At no time were two workers inside the kit together; the templates are built strictly one
  // after another.
  EXPECT_EQ(script->mostActive.load(), 1);
  ASSERT_EQ(script->templates.size(), static_cast<size_t>(kTemplateCount));
  for (int t = 0; t < kTemplateCount; ++t) {
    EXPECT_NE(script->templates[t].find(std::string("narikiri/") + kNarikiriTemplates[t] + "/face.mko"),
              std::string::npos);
  }
  EXPECT_TRUE(fileExists("main_1.png") && fileExists("main_2.png") && fileExists("main_3.png"));
  EXPECT_FALSE(fileExists("main_4.png"));
  std::string png;
  // The bare name is found because the fixture makes the writable folder the search path.
  ASSERT_TRUE(engine::FileUtils::getInstance()->readFile("main_1.png", &png));
  // A PNG starts with an 8-byte signature, then the header chunk's length and type (8 bytes),
  // width and height (8 bytes), so the bit depth is at offset 24 and the colour type at 25.
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 6);  // colour type: RGBA
  EXPECT_TRUE(fileExists("reze_wa2_4.png"));
  // Render parameters of template 4 (neck rotation) and of the beard frames.
  const VlMub::MubParam& adameve = script->params[framesOf(4)];
  EXPECT_FLOAT_EQ(adameve.neckRotation[1], 12.8f);
  EXPECT_EQ(adameve.size, 256);
  EXPECT_EQ(script->params[0].eyeCloseSide0, 1.0f);
  EXPECT_EQ(script->params[framesOf(2)].lens, 1);
  ASSERT_EQ(script->itemPaths.size(), 3u);
  EXPECT_NE(script->itemPaths[0].find("narikiri/seisan05_umigame/hige"), std::string::npos);
  EXPECT_NE(script->itemPaths[2].find("narikiri/reze_wa2/higer"), std::string::npos);
  // With every frame written, only the composition is left to fail, and it must still end in the
  // failure pop-up.
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupNg);
  EXPECT_EQ(GameData::getInstance()->getTutorialInfo()->getStep(), 1);
}

// One way to make a run fail, and how far it must get first. The counts include the call that
// fails: a synthesis failing at template 5 has started templates 0 to 5, which makes 6, and
// rendered the 7 frames of templates 0 to 4.
struct FailureCase {
  const char* name;
  // A plain function pointer is enough because the table's lambdas capture nothing.
  void (*arrange)(StubScript& script);
  int synths;       // syntheses started before the failure
  int renders;      // Render calls made
  const char* lastFrameWritten;  // a frame file that exists, or ""
  const char* frameNotWritten;
};

// The cases stop a template at different stages. Missing expression text stops template 2 before
// its synthesis (2 syntheses, 4 renders), a missing beard stops template 6 between synthesis and
// rendering (7 and 8), and a missing lens stops template 2 in its render call (3 and 5).
// renderFailAtCall counts from 0: call 0 is the splash, 1 is main_1 and 2 is main_2, hence 3
// renders.
const FailureCase kFailures[] = {
    {"synthesis fails at template 5", [](StubScript& s) { s.synthFailAtTemplate = 5; }, 6, 7, "seisan03_adameve_1.png",
     "seisan04_dragon_1.png"},
    {"render fails on the second frame of main", [](StubScript& s) { s.renderFailAtCall = 2; }, 2, 3, "main_1.png",
     "main_2.png"},
    {"template 3 is missing", [](StubScript& s) { s.missing = {"seisan02_saibaman/face.mko"}; }, 3, 5,
     "seisan01_mub_blue_1.png", "seisan02_saibaman_1.png"},
    {"expression text of template 2 is missing", [](StubScript& s) { s.missing = {"seisan01_mub_blue/faceanim.txt"}; },
     2, 4, "main_3.png", "seisan01_mub_blue_1.png"},
    {"beard of template 6 is missing", [](StubScript& s) { s.missing = {"seisan05_umigame/hige"}; }, 7, 8,
     "seisan04_dragon_1.png", "seisan05_umigame_1.png"},
    {"contact lens is missing", [](StubScript& s) { s.lensMissing = true; }, 3, 5, "main_3.png",
     "seisan01_mub_blue_1.png"},
};

// GoogleTest finds this by its argument type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// CaptureTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CaptureFailureTest : public CaptureTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CaptureFailureTest, ShowsTheFailurePopUpOnceAndTheRetakeStartsAgainFromTemplateZero) {
  const FailureCase& c = GetParam();
  c.arrange(*script);
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  tapPopup(scene, CameraPopup::kButtonOk);
  ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  // A few more frames give a failure reported twice the time to show a second pop-up, which the
  // count below would catch.
  tick(3);
  EXPECT_EQ(scene->getCameraSceneState(), CameraScene::kStateError);
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupNg);
  int popups = 0;
  for (engine::Node* child : scene->getBaseLayer()->getChildren()) popups += dynamic_cast<CameraPopup*>(child) ? 1 : 0;
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(script->synths.load(), c.synths);
  EXPECT_EQ(script->renders.load(), c.renders);
  EXPECT_TRUE(fileExists(c.lastFrameWritten));
  EXPECT_FALSE(fileExists(c.frameNotWritten));
  EXPECT_FALSE(scene->isBusy());
  EXPECT_TRUE(scene->getBackButton()->isEnabled());
  EXPECT_EQ(scene->getLoadingLayer(), nullptr);

  // Retake: a new photo, detection, and the building starts at template 0.
  script->reset();
  tapPopup(scene, CameraPopup::kButtonRetake);
  tick();
  EXPECT_EQ(scene->getCameraSceneState(), CameraScene::kStateCamera);
  // The next run must not resume at the template that failed.
  EXPECT_EQ(scene->getTemplateIndex(), 0);
  detect(scene);
  tapPopup(scene, CameraPopup::kButtonOk);
  EXPECT_EQ(scene->getTipsShown(), 1);
  ASSERT_TRUE(waitFor([this] { return script->synths.load() >= 1; }));
  // The new run is still going, so a worker may be adding to the list while it is read here.
  std::lock_guard<std::mutex> lock(script->mutex);
  EXPECT_NE(script->templates.at(0).find("narikiri/splash/face.mko"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureFailureTest, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           std::string name;
                           // Generated test names may hold only letters, digits and underscores,
                           // so the spaces are replaced: "template 3 is missing" becomes
                           // "template_3_is_missing".
                           for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                           return name;
                         });

TEST_F(CaptureFlowTest, APhotoWithoutAFaceShowsTheFailurePopUpAndTheRetakeDetectsAgain) {
  script->detectResult = -4;
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  CameraPopup* popup = scene->getPopup();
  EXPECT_EQ(popup->getPopupType(), CameraPopup::kPopupNg);
  EXPECT_NE(popup->getView()->getChildByTag(CameraPopup::kButtonRetake), nullptr);
  EXPECT_EQ(popup->getView()->getChildByTag(CameraPopup::kButtonOk), nullptr);
  EXPECT_EQ(popup->getView()->getChildrenCount(), 1u);  // the retake button, no photo
  // The first detection has already reported, so no worker is reading the result while it changes.
  // The script is not reset, which is why the detections add up to 2 below.
  script->detectResult = 0;
  tapPopup(scene, CameraPopup::kButtonRetake);
  tick();
  detect(scene);
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupOk);
  EXPECT_EQ(script->detects.load(), 2);
  EXPECT_EQ(script->synths.load(), 0);
}

// While a worker runs, nothing the player or the host does reaches the
// facade or the scene graph: no second photo, no pop-up button, no back key.
TEST_F(CaptureFlowTest, InputWhileAWorkerRunsIsIgnored) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  engine::Scene* running = director()->getRunningScene();
  // Calls the scene's handlers directly, since no pop-up is up to be tapped, and checks after two
  // frames that the scene was not left.
  auto poke = [&] {
    deliverPhoto(scene, 4, 4);
    scene->onTapPopupButton(CameraPopup::kButtonOk);
    scene->onTapPopupButton(CameraPopup::kButtonRetake);
    scene->onTapPopupButton(CameraPopup::kButtonDone);
    scene->onTapBackButton();
    CameraAccess::onTapCameraSceneBackButton(nullptr, nullptr);
    tick(2);
    EXPECT_EQ(director()->getRunningScene(), running);
  };
  script->hold();
  deliverPhoto(scene);
  // Makes sure the worker is really inside the kit; without this the input could arrive before the
  // work had begun.
  ASSERT_TRUE(script->waitForWorkerAtGate());
  poke();
  EXPECT_EQ(scene->getPopup(), nullptr);
  script->release();
  ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  EXPECT_EQ(script->detects.load(), 1);

  script->hold();
  tapPopup(scene, CameraPopup::kButtonOk);
  ASSERT_TRUE(script->waitForWorkerAtGate());
  poke();
  EXPECT_EQ(scene->getCameraSceneState(), CameraScene::kStateSynthesising);
  script->release();
  // Three syntheses show that the run carried on after the ignored input. The test may end with a
  // worker still busy; the fixture's teardown waits for it.
  ASSERT_TRUE(waitFor([this] { return script->synths.load() >= 3; }));
  EXPECT_EQ(script->detects.load(), 1);
  EXPECT_EQ(script->mostActive.load(), 1);
}

// The frames keep coming while a worker runs: the loading animation plays.
TEST_F(CaptureFlowTest, TheLoadingAnimationPlaysWhileTheWorkerRuns) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  script->hold();
  deliverPhoto(scene);
  ASSERT_TRUE(script->waitForWorkerAtGate());
  ASSERT_NE(scene->getLoadingLayer(), nullptr);
  ASSERT_FALSE(scene->getLoadingLayer()->getChildren().empty());
  auto* animation = dynamic_cast<engine::Sprite*>(scene->getLoadingLayer()->getChildren().front());
  ASSERT_NE(animation, nullptr);
  engine::SpriteFrame* first = engine::resolveSpriteFrame("anime_discrimination_0.png");
  EXPECT_TRUE(animation->isFrameDisplayed(first));
  // Ten frames are about 0.17 seconds, in which the animation must have moved from picture 0 to
  // picture 2 although the worker is still held.
  tick(10);
  EXPECT_FALSE(animation->isFrameDisplayed(first));
  EXPECT_TRUE(animation->isFrameDisplayed(engine::resolveSpriteFrame("anime_discrimination_2.png")));
}

// A frame that cannot be written is a failure, not a hole in the pictures.
TEST_F(CaptureFlowTest, AFrameThatCannotBeWrittenFailsTheRun) {
  // A folder with the frame's name makes the write fail while the rendering succeeds. The third
  // render, main_2 after the splash and main_1, is therefore the last one.
  ASSERT_TRUE(engine::FileUtils::createDirectories(engine::FileUtils::getInstance()->getWritablePath() + "main_2.png"));
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  tapPopup(scene, CameraPopup::kButtonOk);
  ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupNg);
  EXPECT_EQ(script->synths.load(), 2);
  EXPECT_EQ(script->renders.load(), 3);
}

TEST_F(CaptureFlowTest, TheBackKeyLeavesOnceAResultIsShown) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  engine::Scene* running = director()->getRunningScene();
  detect(scene);
  // Goes through the host's entry point, which has to find the running scene by itself.
  CameraAccess::onTapCameraSceneBackButton(nullptr, nullptr);
  tick(2);
  EXPECT_NE(director()->getRunningScene(), running);
}

// A worker that cannot be started ends like a failure, with the pop-up.
TEST_F(CaptureFlowTest, AWorkerThatCannotStartShowsTheFailurePopUp) {
  int allowed = 0;
  capture_worker::setLauncher([&allowed](capture_worker::Work work) {
    // The count drops on refusals too: the first detection takes it from 0 to -1, so it is set
    // afresh below. From 2, the detection and template 0 are let through and the start of template
    // 1 is refused, leaving one synthesis and one render.
    if (allowed-- <= 0) return false;
    std::thread(std::move(work)).detach();
    return true;
  });
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupNg);
  EXPECT_EQ(script->detects.load(), 0);

  allowed = 2;  // the detection and template 0's synthesis
  tapPopup(scene, CameraPopup::kButtonRetake);
  tick();
  detect(scene);
  tapPopup(scene, CameraPopup::kButtonOk);
  ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupNg);
  EXPECT_EQ(script->synths.load(), 1);
  EXPECT_EQ(script->renders.load(), 1);
}

// A worker may run to its end before the thread creation returns.
TEST_F(CaptureFlowTest, AWorkerThatFinishesBeforeItsStartReturnsIsSeen) {
  // Runs the work on the calling thread, so its result is already posted when the launcher
  // returns. A scene that marked itself busy only after the launch would miss that result and
  // never show the pop-up.
  capture_worker::setLauncher([](capture_worker::Work work) {
    work();
    return true;
  });
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupOk);
  tapPopup(scene, CameraPopup::kButtonOk);
  ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  EXPECT_EQ(script->synths.load(), kTemplateCount);
}

// The host's app may end while a worker builds: the worker finishes on a
// facade that is still alive, and the facade goes on the main thread.
TEST_F(CaptureFlowTest, AWorkerOutlivingItsSceneFindsItsFacadeAlive) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  script->hold();
  tapPopup(scene, CameraPopup::kButtonOk);
  ASSERT_TRUE(script->waitForWorkerAtGate());
  director()->end();
  director()->mainLoop(0);
  // Drops the last pooled references to the scene. The cleared delegate then shows that the scene
  // is gone, while the held worker keeps the kit alive.
  engine::AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(CameraAccess::getDelegate(), nullptr);
  EXPECT_EQ(script->kitsAlive.load(), 1);
  script->release();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits without ticking frames, so the worker's result stays in the queue and the kit can be
  // checked both before and after the queue is drained.
  while (engine::MainQueue::getInstance()->pending() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  EXPECT_EQ(script->kitsAlive.load(), 1);
  engine::MainQueue::getInstance()->drain();
  EXPECT_EQ(script->kitsAlive.load(), 0);
}

TEST_F(CaptureFlowTest, TheCameraDelegateIsClearedOnlyByTheSceneThatHoldsIt) {
  engine::RefPtr<CameraScene> first = CameraScene::create();
  engine::RefPtr<CameraScene> second = CameraScene::create();
  EXPECT_EQ(CameraAccess::getDelegate(), second.get());
  // The pool still holds a reference from create, so the scene goes only when the pool is cleared.
  // By then the second scene is the delegate, and the first must not remove it.
  first.reset();
  engine::AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(CameraAccess::getDelegate(), second.get());
  second.reset();
  engine::AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(CameraAccess::getDelegate(), nullptr);
}

TEST_F(CaptureFlowTest, AFailedPictureDeliveryReachesThePlayer) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  scene->failurePictureData();
  // No worker is involved, so the pop-up must be there without a single frame being ticked.
  ASSERT_NE(scene->getPopup(), nullptr);
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupNg);
  EXPECT_TRUE(scene->getBackButton()->isEnabled());
  tapPopup(scene, CameraPopup::kButtonRetake);
  tick();
  detect(scene);
  EXPECT_EQ(scene->getPopup()->getPopupType(), CameraPopup::kPopupOk);
}

// Each photo is freed once: the scene's job owns it, the kit only views it
// (the sanitizer build checks the frees and the kit's reads).
TEST_F(CaptureFlowTest, PhotosOfRetakesAreFreedOnce) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  for (int round = 0; round < 3; ++round) {
    detect(scene);
    tapPopup(scene, CameraPopup::kButtonRetake);
    tick();
  }
  EXPECT_EQ(script->detects.load(), 3);
}

// The face-found pop-up shows the photo's centred square, 300 units wide.
TEST_F(CaptureFlowTest, TheFoundPopUpShowsTheMiddleSquareOfThePhoto) {
  engine::Image photo;
  photo.width = 480;
  photo.height = 640;
  photo.channels = 3;
  photo.pixels.assign(480 * 640 * 3, 90);
  std::string error;
  ASSERT_TRUE(engine::writePngFile(engine::FileUtils::getInstance()->getWritablePath() + "temp_face.png", photo, &error));
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  engine::Sprite* shown = nullptr;
  for (engine::Node* child : scene->getPopup()->getView()->getChildren()) {
    if (!dynamic_cast<engine::ControlButton*>(child)) shown = dynamic_cast<engine::Sprite*>(child);
  }
  ASSERT_NE(shown, nullptr);
  // The square's side is the photo's width, 480, so the scale is 300 / 480 = 0.625 and the cut
  // starts (640 - 480) / 2 = 80 from the top.
  EXPECT_FLOAT_EQ(shown->getScale(), 0.625f);
  EXPECT_FLOAT_EQ(shown->getTextureRect().origin.y, 80);
  EXPECT_FLOAT_EQ(shown->getTextureRect().size.width, 480);
  EXPECT_FLOAT_EQ(shown->getTextureRect().size.height, 480);
}

TEST_F(CaptureFlowTest, TipsFollowTheTemplatesAndStopAfterTheTenth) {
  CameraScene* scene = startScene(CameraScene::kSceneRetake);
  detect(scene);
  // With the worker held no template can finish, so the tips change only through the calls below.
  script->hold();
  tapPopup(scene, CameraPopup::kButtonOk);
  EXPECT_EQ(scene->getTipsShown(), 1);
  // Room for a tip on one screen width: 640 - 80 = 560 units in the fixture's design area.
  const float limit = director()->getVisibleSize().width - 80;
  // Eleven calls after the tip already shown would make twelve; the count must stop at 10 and the
  // label stay on the tip with index 9.
  for (int n = 1; n < 12; ++n) scene->changeTips();
  EXPECT_EQ(scene->getTipsShown(), 10);
  EXPECT_EQ(scene->getTipsLabel()->getString(), kSynthesisTips[9]);
  EXPECT_LE(scene->getTipsLabel()->getContentSize().width, limit);
}

}  // namespace
}  // namespace face_test
