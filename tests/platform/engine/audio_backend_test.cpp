// The backend rules (audio_backend.h), checked on the recording backend and
// on SDL2_mixer over SDL's dummy audio driver with generated WAV files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/android/log.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/recording_audio_backend.h"
#include "platform/engine/sdl_mixer_audio_backend.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace engine;

// A mono 16-bit WAV of `samples` samples of a square wave.
void writeWav(const std::string& path, uint32_t samples) {
  // Writes a 44-byte header and then the samples. The integers go out in the machine's byte order,
  // which matches WAV's little-endian fields only on a little-endian host.
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // This size leaves out the first eight bytes of the file, so it is the other 36 header bytes
  // plus two per sample.
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(22050 * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
  // The sign flips every 50 samples, so a full wave takes 100 and sounds at 220.5 Hz. As signed
  // 16-bit values the two levels are 8192 and -8192.
  for (uint32_t i = 0; i < samples; ++i) u16((i / 50) % 2 ? 0x2000 : 0xE000);
}

enum class Kind { Recording, SdlMixer };

// The same rules run against both backends, so a test here may rely only on what the two share
// through AudioBackend.
class AudioBackendRules : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    // The name is appended without a separator, so the directory path has to end in one.
    music = dir.path() + "bgm.wav";
    other = dir.path() + "bgm_cat.wav";
    effect = dir.path() + "ok.wav";
    // Five seconds of music and one of effect, long enough that a track does not run out between
    // two checks.
    writeWav(music, 22050 * 5);
    writeWav(other, 22050 * 5);
    writeWav(effect, 22050);
    if (GetParam() == Kind::Recording) {
      backend = std::make_unique<RecordingAudioBackend>();
    } else {
      // SDL reads this variable when audio is opened, so it has to be set before the backend is
      // constructed.
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      auto sdl = std::make_unique<SdlMixerAudioBackend>();
      // A fatal failure in SetUp skips the test body, which would otherwise use a null backend.
      ASSERT_TRUE(sdl->isOpen()) << "the dummy driver always opens";
      backend = std::move(sdl);
    }
  }
  // Members are destroyed in reverse order, so the backend goes before the directory that holds
  // its files.
  testing_support::TempDir dir;
  std::string music, other, effect;
  std::unique_ptr<AudioBackend> backend;
};

TEST_P(AudioBackendRules, MusicPlaysPausesResumesAndStops) {
  backend->preloadMusic(music);
  EXPECT_FALSE(backend->isMusicPlaying());
  backend->playMusic(music, true);
  EXPECT_TRUE(backend->isMusicPlaying());
  backend->pauseMusic();
  EXPECT_FALSE(backend->isMusicPlaying()) << "paused is not playing";
  backend->resumeMusic();
  EXPECT_TRUE(backend->isMusicPlaying());
  backend->playMusic(other, true);  // replaces the current track
  EXPECT_TRUE(backend->isMusicPlaying());
  // False keeps the loaded track, which is why it can be played again below.
  backend->stopMusic(false);
  EXPECT_FALSE(backend->isMusicPlaying());
  backend->playMusic(other, true);  // its data was kept
  EXPECT_TRUE(backend->isMusicPlaying());
  backend->end();
  EXPECT_FALSE(backend->isMusicPlaying());
}

TEST_P(AudioBackendRules, EffectsGetFreshIdsAndUnknownIdsAreHarmless) {
  backend->preloadEffect(effect);
  std::set<unsigned> ids;
  for (int i = 0; i < 3; ++i) {
    // Ids start at 1 because 0 is the answer when nothing could be played.
    unsigned id = backend->playEffect(effect, false);
    EXPECT_GE(id, 1u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3u);
  // The set is sorted, so its last element is the highest id so far.
  unsigned last = *ids.rbegin();
  backend->stopEffect(last);
  backend->stopEffect(last);  // twice
  backend->stopEffect(0);
  backend->stopEffect(999999);
  // Even though the last effect was stopped, its number is not handed out again.
  EXPECT_GT(backend->playEffect(effect, false), last) << "ids are never reused";
  backend->unloadEffect(effect);
  EXPECT_GT(backend->playEffect(effect, false), 0u) << "loaded again on demand";
}

TEST_P(AudioBackendRules, VolumesAreClampedAndSurviveTheEnd) {
  // Volumes are held to the range 0 to 1: 1.5 becomes 1 and -0.5 becomes 0.
  backend->setMusicVolume(1.5f);
  EXPECT_EQ(backend->getMusicVolume(), 1.f);
  backend->setEffectsVolume(-0.5f);
  EXPECT_EQ(backend->getEffectsVolume(), 0.f);
  backend->setMusicVolume(0.25f);
  // Ending playback leaves the chosen volume alone.
  backend->end();
  EXPECT_EQ(backend->getMusicVolume(), 0.25f);
}

// Creates every rule test once for each backend; the lambda supplies the readable suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(Backends, AudioBackendRules,
                         ::testing::Values(Kind::Recording, Kind::SdlMixer),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::Recording ? "Recording" : "SdlMixer";
                         });

TEST(SdlMixerAudioBackend, AnUnreadableFilePlaysNothing) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  android_log_set_quiet(1);
  SdlMixerAudioBackend backend;
  // A failed load is reported by the id 0, not by an exception, and failed music simply stays not
  // playing.
  EXPECT_EQ(backend.playEffect("/nonexistent/ok.mp3", false), 0u);
  backend.playMusic("/nonexistent/bgm.mp3", true);
  EXPECT_FALSE(backend.isMusicPlaying());
  android_log_set_quiet(0);
}

TEST(RecordingAudioBackend, RecordsTheCallsAndLetsMusicEndByItself) {
  RecordingAudioBackend backend;
  backend.playMusic("sounds/bgm_cat.mp3", true);
  unsigned id = backend.playEffect("sounds/ng.mp3", false);
  backend.stopEffect(id);
  // Ends even a looping track, and leaves no entry in the recorded calls compared below.
  backend.finishMusic();
  EXPECT_FALSE(backend.isMusicPlaying());
  EXPECT_EQ(backend.calls(), (std::vector<std::string>{"playMusic sounds/bgm_cat.mp3 loop",
                                                       "playEffect sounds/ng.mp3 -> 1",
                                                       "stopEffect 1"}));
}

TEST(AudioEngine, StartsOnTheRecordingBackendAndForwardsToTheInstalledOne) {
  AudioEngine* audio = AudioEngine::getInstance();
  ASSERT_NE(dynamic_cast<RecordingAudioBackend*>(audio->getBackend()), nullptr);
  auto owned = std::make_unique<RecordingAudioBackend>();
  // The engine takes ownership, so this plain pointer is good only until the next setBackend
  // replaces the backend.
  RecordingAudioBackend* recording = owned.get();
  audio->setBackend(std::move(owned));
  audio->playBackgroundMusic("sounds/bgm_mouse.mp3");
  audio->pauseBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(recording->calls(),
            (std::vector<std::string>{"playMusic sounds/bgm_mouse.mp3 loop", "pauseMusic"}));
  // The engine is a shared instance that outlives this test, so the installed backend is taken out
  // again. Null selects a new default, never an engine without a backend.
  audio->setBackend(nullptr);  // back to a fresh recording backend
  EXPECT_NE(audio->getBackend(), nullptr);
}

}  // namespace
