// A backend that plays nothing and records every call, with the state a
// real backend would have, for tests: "playMusic sounds/bgm_cat.mp3 loop",
// "pauseMusic", "playEffect sounds/ok.mp3 -> 3", "stopEffect 3", "end".
// Every path counts as readable.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/audio_backend.h"

namespace engine {

class RecordingAudioBackend : public AudioBackend {
 public:
  void preloadMusic(const std::string& path) override;
  void playMusic(const std::string& path, bool loop) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void stopMusic(bool releaseData) override;
  bool isMusicPlaying() const override { return musicPlaying_ && !musicPaused_; }
  void setMusicVolume(float volume) override;
  float getMusicVolume() const override { return musicVolume_; }

  void preloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop) override;
  void stopEffect(unsigned id) override;
  void unloadEffect(const std::string& path) override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override { return effectsVolume_; }

  void end() override;

  // Test controls and state.
  // The track ends by itself (as one without looping does).
  void finishMusic() { musicPlaying_ = false; }
  // Every effect ends by itself.
  void finishEffects() { playingEffects_.clear(); }
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  const std::string& currentMusic() const { return currentMusic_; }
  bool isMusicPaused() const { return musicPaused_; }
  const std::set<std::string>& loadedMusic() const { return loadedMusic_; }
  const std::set<std::string>& loadedEffects() const { return loadedEffects_; }
  // Effects playing now, by id.
  const std::map<unsigned, std::string>& playingEffects() const { return playingEffects_; }

 private:
  std::vector<std::string> calls_;
  std::string currentMusic_;
  bool musicPlaying_ = false;
  bool musicPaused_ = false;
  float musicVolume_ = 1.f;
  float effectsVolume_ = 1.f;
  std::set<std::string> loadedMusic_;
  std::set<std::string> loadedEffects_;
  std::map<unsigned, std::string> playingEffects_;
  unsigned nextEffectId_ = 1;
};

}  // namespace engine
