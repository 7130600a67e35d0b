// The sound manager over the recording audio backend.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/state/rand.h"
#include "game/ui/sound_manager.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/recording_audio_backend.h"

namespace {

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<engine::RecordingAudioBackend>();
    // The engine takes ownership of the backend on the next line. The raw pointer is kept to
    // inspect the recording and is valid only while the engine holds this backend.
    audio_ = backend.get();
    engine::AudioEngine::getInstance()->setBackend(std::move(backend));
    sound()->resumeBgm();  // the flag is process-wide: start unpaused
    // Comes after resumeBgm so that anything the reset itself records stays out of the tests' call
    // lists.
    audio_->clearCalls();
  }
  // The voice test installs a source that refers to one of its local variables, so it must not
  // outlive the test.
  void TearDown() override { Rand::setSource(nullptr); }
  static SoundManager* sound() { return SoundManager::getInstance(); }
  engine::RecordingAudioBackend* audio_ = nullptr;
};

TEST_F(SoundManagerTest, InitEndsTheAudioAndPreloadsEveryFileInOrder) {
  // Starts a track first, so the final check shows that init ended it and not merely that nothing
  // had been played.
  sound()->playBgmCat();
  audio_->clearCalls();
  sound()->init();
  const std::vector<std::string> expected = {
      "end",
      "setMusicVolume 1",
      "preloadMusic sounds/bgm_mouse.mp3",
      "preloadMusic sounds/bgm_cat.mp3",
      "preloadEffect sounds/ok.mp3",
      "preloadEffect sounds/ng.mp3",
      "preloadEffect sounds/cat_eat.mp3",
      "preloadEffect sounds/cat_play.mp3",
      "preloadEffect sounds/gogogo.mp3",
      "preloadEffect sounds/pimroy_speed1.mp3",
      "preloadEffect sounds/pimroy_speed2.mp3",
      "preloadEffect sounds/pimroy_speed3.mp3"};
  // The sizes must match before the loop, which indexes the recorded calls by the expected list's
  // positions.
  ASSERT_EQ(audio_->calls().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // rfind with position 0 is a prefix test: a recorded call may carry further text after the
    // expected part.
    EXPECT_EQ(audio_->calls()[i].rfind(expected[i], 0), 0u) << audio_->calls()[i] << " vs " << expected[i];
  }
  EXPECT_TRUE(sound()->isBgmStopped()) << "init leaves no music playing";
}

TEST_F(SoundManagerTest, PlayingATrackStopsTheOldOneAndLoopsTheNew) {
  sound()->playBgmMouse();
  sound()->playBgmCat();
  EXPECT_EQ(audio_->currentMusic(), "sounds/bgm_cat.mp3");
  EXPECT_TRUE(audio_->isMusicPlaying());
  // The stop is recorded before the first track too, although nothing was playing then.
  EXPECT_EQ(audio_->calls(), (std::vector<std::string>{"stopMusic", "playMusic sounds/bgm_mouse.mp3 loop", "stopMusic",
                                                       "playMusic sounds/bgm_cat.mp3 loop"}));
}

// Walks through the ways music falls silent. A pause through the manager does not count as
// stopped, whereas a finished track does, and so does a pause made directly in the engine.
TEST_F(SoundManagerTest, PausedMusicDoesNotCountAsStopped) {
  sound()->playBgmMouse();
  EXPECT_FALSE(sound()->isBgmStopped());
  sound()->pauseBgm();
  EXPECT_FALSE(audio_->isMusicPlaying());
  EXPECT_FALSE(sound()->isBgmStopped()) << "the game paused it: the main scene must not restart a track";
  sound()->resumeBgm();
  EXPECT_FALSE(sound()->isBgmStopped());
  audio_->finishMusic();
  EXPECT_TRUE(sound()->isBgmStopped());
  // A pause in the engine alone (the background step) leaves the flag.
  sound()->playBgmMouse();
  engine::AudioEngine::getInstance()->pauseBackgroundMusic();
  EXPECT_TRUE(sound()->isBgmStopped());
}

TEST_F(SoundManagerTest, ARefusalStopsThePreviousOne) {
  sound()->playSeNg();
  // Playing effects are keyed by their id. Both refusals play the same file, so only a changed id
  // proves that the second replaced the first.
  const unsigned first = audio_->playingEffects().begin()->first;
  sound()->playSeNg();
  ASSERT_EQ(audio_->playingEffects().size(), 1u);
  EXPECT_NE(audio_->playingEffects().begin()->first, first);
  EXPECT_EQ(audio_->playingEffects().begin()->second, "sounds/ng.mp3");
  sound()->playSeTap();
  sound()->playSeTap();
  // Three are the surviving refusal and the two taps.
  EXPECT_EQ(audio_->playingEffects().size(), 3u) << "taps overlap";
}

TEST_F(SoundManagerTest, VoiceIsDrawnFromTheRandomSource) {
  struct Case {
    long draw;
    const char* file;
  };
  // The draws lie on either side of the thirds of 2147483648. 715827882 x 3 = 2147483646 is just
  // below one whole and picks the first voice; 715827883 x 3 = 2147483649 is just above and picks
  // the second. 1431655766 x 3 = 4294967298 has just passed two wholes and picks the third.
  const Case cases[] = {{0, "sounds/pimroy_speed1.mp3"},
                        {715827882, "sounds/pimroy_speed1.mp3"},
                        {715827883, "sounds/pimroy_speed2.mp3"},
                        {1431655766, "sounds/pimroy_speed3.mp3"}};
  for (const Case& c : cases) {
    Rand::setSource([&c] { return c.draw; });
    // Clears the voice of the previous round, so exactly one effect is playing when the new one is
    // checked.
    audio_->finishEffects();
    sound()->playSeVoice();
    ASSERT_EQ(audio_->playingEffects().size(), 1u);
    EXPECT_EQ(audio_->playingEffects().begin()->second, c.file) << "draw " << c.draw;
  }
}

}  // namespace
