// The splash scene against a configuration server on loopback: every way
// the download can end, which document the game then runs on, and the road
// to the prologue or the main scene with the ad calls after it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/scenes/hello_world.h"
#include "game/scenes/prologue_scene.h"
#include "game/scenes/splash_scene.h"
#include "game/state/user_data.h"
#include "platform/engine/sprite.h"
#include "platform/engine/transition.h"
#include "tests/game/scenes/scenes_fixture.h"

namespace {

using scenes_test::HostCall;
using scenes_test::ScenesTest;

class SplashSceneTest : public ScenesTest {
 protected:
  // A usable document other than the fixture's text (same content, other
  // bytes), so the file tells which copy was kept.
  static std::string freshDocument() {
    // An edit that changes nothing still parses the fixture and writes it out again, which is what
    // alters the bytes.
    return state_test::editedFixture([](picojson::object&) {});
  }
  // Runs the splash until it has heard the server; true when the game went
  // on to the next scene.
  bool runSplash() {
    // A cross-fade as the running scene is the sign that the splash moved on. On a failure the
    // splash itself is still running, so the result is false.
    director()->runWithScene(SplashScene::create());
    tick();
    // Both conditions matter: the server counts a request inside its handler, before the client
    // has the answer, so the count alone would be too early. The wait gives up after ten seconds,
    // and the return value then simply reflects the scene on stage.
    tickUntil([this] { return server_.served() > 0 && engine::HttpClient::getInstance()->pendingCount() == 0; });
    tick();
    return dynamic_cast<engine::TransitionCrossFade*>(director()->getRunningScene()) != nullptr;
  }
  // Makes writing "init.json" fail: the temporary file's name is taken by a
  // directory.
  void blockWrites() {
    // The name must equal the temporary name used for the atomic write: for process 4321 it is
    // init.json.tmp4321. With a directory there, the file cannot be opened for writing.
    ASSERT_EQ(::mkdir((initPath() + ".tmp" + std::to_string(::getpid())).c_str(), 0755), 0);
  }
  // Takes all host calls and keeps only the dialogs, so a second call would find none of the
  // earlier ones.
  std::vector<HostCall> finishDialogs() { return callsNamed(hostCalls(), "showFinishDialog"); }
};

// One row of the download table: what is on disk and what the server answers, then the dialog
// expected and the copy that must remain.
struct DownloadCase {
  const char* name;
  bool earlierCopy;
  int status;
  // The order of these values is the order of the bodies array in the test, which is indexed by
  // them. A new kind of body needs its text at the same place there.
  enum Body { kFresh, kEmpty, kBroken, kIncomplete, kOutOfRange, kTrailingJunk } body;
  bool writeFails;
  const char* dialog;  // null: the game starts
  enum Kept { kNone, kEarlier, kNew } kept;
};

// With an earlier copy the game starts in every row, whatever the download does. Without one, only
// a good document that can be stored starts it; the other rows end on a dialog, which tells a
// failed write from a failed or unusable download.
const DownloadCase kDownloadCases[] = {
    {"FreshDownload", false, 200, DownloadCase::kFresh, false, nullptr, DownloadCase::kNew},
    {"FreshDownloadReplacesEarlier", true, 200, DownloadCase::kFresh, false, nullptr, DownloadCase::kNew},
    {"FailedWithEarlierCopy", true, 503, DownloadCase::kFresh, false, nullptr, DownloadCase::kEarlier},
    {"FailedWithoutCopy", false, 503, DownloadCase::kFresh, false, SplashScene::kCommunicationError,
     DownloadCase::kNone},
    {"NotFoundWithoutCopy", false, 404, DownloadCase::kFresh, false, SplashScene::kCommunicationError,
     DownloadCase::kNone},
    {"EmptyBodyKeepsEarlier", true, 200, DownloadCase::kEmpty, false, nullptr, DownloadCase::kEarlier},
    {"BrokenBodyKeepsEarlier", true, 200, DownloadCase::kBroken, false, nullptr, DownloadCase::kEarlier},
    {"IncompleteDocumentKeepsEarlier", true, 200, DownloadCase::kIncomplete, false, nullptr, DownloadCase::kEarlier},
    {"OutOfRangeValueKeepsEarlier", true, 200, DownloadCase::kOutOfRange, false, nullptr, DownloadCase::kEarlier},
    {"TrailingJunkKeepsEarlier", true, 200, DownloadCase::kTrailingJunk, false, nullptr, DownloadCase::kEarlier},
    {"BrokenBodyWithoutCopy", false, 200, DownloadCase::kBroken, false, SplashScene::kCommunicationError,
     DownloadCase::kNone},
    {"WriteFailsWithEarlierCopy", true, 200, DownloadCase::kFresh, true, nullptr, DownloadCase::kEarlier},
    {"WriteFailsWithoutCopy", false, 200, DownloadCase::kFresh, true, SplashScene::kStorageError,
     DownloadCase::kNone},
};

TEST_F(SplashSceneTest, EveryDownloadOutcome) {
  const std::string earlier = state_test::fixtureText();
  const std::string fresh = freshDocument();
  // If both texts were equal, the checks on the stored file could not tell a kept copy from a
  // replaced one.
  ASSERT_NE(earlier, fresh);
  const std::string incomplete = state_test::editedFixture([](picojson::object& root) { root.erase("facilities"); });
  // This document is well-formed and keeps all its keys, so only a check of the values themselves
  // can turn it down.
  const std::string outOfRange = state_test::editedFixture([](picojson::object& root) {
    root["cat_eat_count"] = picojson::value(2147483647.0);
    root["cat_eat_interval"] = picojson::value(0.0);
  });
  for (const DownloadCase& c : kDownloadCases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh game by hand. The calls stay paired, because the framework runs SetUp
    // before the body and TearDown after it. The server is a member of the fixture and lives on
    // through all rows; SetUp points the configuration address at it again.
    TearDown();
    SetUp();
    // Makes sure that a row without an earlier copy starts with no configuration file at all.
    engine::FileUtils::removeFile(initPath());
    if (c.earlierCopy) writeConfig(earlier);
    // Blocking follows the writing of the earlier copy, so that it is the download's write that
    // fails.
    if (c.writeFails) blockWrites();
    // Listed in the order of DownloadCase::Body. The broken text stops in the middle of an array,
    // while the last one is a complete document followed by a single extra brace.
    const std::string bodies[] = {fresh, "", "{\"facility\": [", incomplete, outOfRange, fresh + "}"};
    server_.answer(c.status, bodies[c.body]);

    const bool started = runSplash();
    // Read once into a variable, because reading the calls empties the record.
    std::vector<HostCall> dialogs = finishDialogs();
    if (c.dialog) {
      EXPECT_FALSE(started);
      EXPECT_EQ(dialogs, (std::vector<HostCall>{{"showFinishDialog", "", c.dialog}}));
      EXPECT_NE(runningSceneAs<SplashScene>(), nullptr) << "the splash stays up under the dialog";
    } else {
      EXPECT_TRUE(started);
      EXPECT_TRUE(dialogs.empty());
    }
    switch (c.kept) {
      case DownloadCase::kNone: EXPECT_FALSE(InitData::exists()); break;
      // Comparing inside EXPECT_TRUE keeps a failure from printing two whole documents.
      case DownloadCase::kEarlier: EXPECT_TRUE(readInit() == earlier) << "the earlier copy is kept"; break;
      case DownloadCase::kNew: EXPECT_TRUE(readInit() == fresh) << "the new document is stored"; break;
    }
    // The process id is the same for every row, so a directory left behind would keep its hold on
    // the temporary name.
    if (c.writeFails) ::rmdir((initPath() + ".tmp" + std::to_string(::getpid())).c_str());
  }
}

TEST_F(SplashSceneTest, UnusableEarlierCopyEndsOnTheDialogWhenTheFetchFails) {
  // Valid JSON without the content of a configuration: the file's presence alone must not be
  // enough to start the game.
  writeConfig("{\"not\": \"a configuration\"}");
  server_.answer(500, "");
  EXPECT_FALSE(runSplash());
  EXPECT_EQ(finishDialogs(), (std::vector<HostCall>{{"showFinishDialog", "", SplashScene::kCommunicationError}}));
}

TEST_F(SplashSceneTest, UnreachableServerFallsBackToTheEarlierCopy) {
  // Replaces the address that SetUp gave. The stub never hears a request here, so runSplash, which
  // waits for one, would spend its full ten seconds; the test waits for the cross-fade instead.
  config_source::setServerBaseUrl("http://127.0.0.1:1");
  director()->runWithScene(SplashScene::create());
  EXPECT_TRUE(tickUntil([] { return dynamic_cast<engine::TransitionCrossFade*>(director()->getRunningScene()); }));
}

TEST_F(SplashSceneTest, TutorialNotStartedGoesToThePrologueThenTheAds) {
  server_.answer(200, freshDocument());
  ASSERT_TRUE(runSplash());
  // Taken before the wait for the prologue, so the list ends with what had been called when the
  // splash handed over.
  std::vector<HostCall> calls = hostCalls();
  tickUntil([] { return runningLayer<PrologueScene>() != nullptr; });
  ASSERT_NE(runningLayer<PrologueScene>(), nullptr);

  // The prologue was built (its own ad calls) before the splash's ad calls.
  const std::vector<HostCall> expectedTail = {
      {"setIconAdVisibility", "false"},       {"setBannerAdVisibility", "false"},
      {"setWallAdsButtonVisibility", "false"}, {"setBannerAdVisibility", "false"},
      {"setIconAdVisibility", "false"},       {"initWallAds"},
      {"initInterstitialAds"}};
  std::vector<HostCall> adCalls;
  for (const HostCall& call : calls) {
    const std::string& name = call[0];
    // Reduces the calls to those for ads. Setters keep their first argument, since it is the
    // visibility under test; the init calls are reduced to their names, so their arguments do not
    // matter here.
    if (name.rfind("set", 0) == 0 || name.rfind("init", 0) == 0) adCalls.push_back({name});
    if (name.rfind("set", 0) == 0 && call.size() > 1) adCalls.back().push_back(call[1]);
  }
  // Guards the iterator arithmetic below. Only the last seven entries are compared, so further ad
  // calls may come before them.
  ASSERT_GE(adCalls.size(), expectedTail.size());
  EXPECT_EQ(std::vector<HostCall>(adCalls.end() - expectedTail.size(), adCalls.end()), expectedTail);
  // Notifications were cancelled and the state saved before the scene went.
  EXPECT_FALSE(callsNamed(calls, "cancelLocalNotification").empty());
  EXPECT_FALSE(UserData::getInstance()->isDirty());
}

TEST_F(SplashSceneTest, TutorialUnderWayGoesToTheMainScene) {
  UserData::getInstance()->setTutorialStep(3);
  // The step must be saved before the restart to be found afterwards; the splash then chooses its
  // way by the stored step.
  UserData::getInstance()->saveIfChanged();
  restart();
  server_.answer(200, freshDocument());
  ASSERT_TRUE(runSplash());
  const std::vector<HostCall> calls = hostCalls();
  ASSERT_GE(calls.size(), 2u);
  // Comparing the call with its own arguments checks its name and that it has exactly two
  // arguments, whatever their values.
  EXPECT_EQ(calls.back(), (HostCall{"initInterstitialAds", calls.back()[1], calls.back()[2]}));
  EXPECT_EQ(calls[calls.size() - 2][0], "initWallAds");
  tickUntil([] { return runningLayer<HelloWorld>() != nullptr; });
  EXPECT_NE(runningLayer<HelloWorld>(), nullptr);
}

TEST_F(SplashSceneTest, ComposedSplashPictureShadowsThePackagedOne) {
  server_.answer(503, "");
  SplashScene* plain = SplashScene::create();
  ASSERT_NE(plain, nullptr);
  auto* sprite = dynamic_cast<engine::Sprite*>(plain->getChildren().at(0));
  ASSERT_NE(sprite, nullptr);
  EXPECT_NE(sprite->getTexture()->getPath().find("packaged/splash.png"), std::string::npos);

  std::string picture;
  // The plain name is resolved through the search path to the packaged picture. Its bytes are then
  // written unchanged under the composed name, so the two sprites differ only in the path they
  // were loaded from.
  ASSERT_TRUE(engine::FileUtils::getInstance()->readFile("splash.png", &picture));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(dir() + SplashScene::kComposedSplashPicture, picture));
  // A second scene is created because the picture is chosen when a scene is built.
  SplashScene* composed = SplashScene::create();
  sprite = dynamic_cast<engine::Sprite*>(composed->getChildren().at(0));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getTexture()->getPath(), dir() + SplashScene::kComposedSplashPicture);
}

}  // namespace
