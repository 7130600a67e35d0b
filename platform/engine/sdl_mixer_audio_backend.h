// The desktop host's sound: SDL2_mixer on the default audio device (or the
// one SDL_AUDIODRIVER names). When no device opens, the backend stays silent
// and says so in the log; every call then does nothing (isOpen() is false).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/audio_backend.h"

struct _Mix_Music;
struct Mix_Chunk;

namespace engine {

class SdlMixerAudioBackend : public AudioBackend {
 public:
  SdlMixerAudioBackend();
  ~SdlMixerAudioBackend() override;
  SdlMixerAudioBackend(const SdlMixerAudioBackend&) = delete;
  SdlMixerAudioBackend& operator=(const SdlMixerAudioBackend&) = delete;

  bool isOpen() const { return open_; }

  void preloadMusic(const std::string& path) override;
  void playMusic(const std::string& path, bool loop) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void stopMusic(bool releaseData) override;
  bool isMusicPlaying() const override;
  void setMusicVolume(float volume) override;
  float getMusicVolume() const override { return musicVolume_; }

  void preloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop) override;
  void stopEffect(unsigned id) override;
  void unloadEffect(const std::string& path) override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override { return effectsVolume_; }

  void end() override;

 private:
  _Mix_Music* loadMusic(const std::string& path);
  Mix_Chunk* loadEffect(const std::string& path);
  void haltChannelsPlaying(const Mix_Chunk* chunk);

  bool open_ = false;
  float musicVolume_ = 1.f;
  float effectsVolume_ = 1.f;
  std::map<std::string, _Mix_Music*> music_;
  std::string currentMusic_;
  std::map<std::string, Mix_Chunk*> effects_;
  std::vector<unsigned> channelIds_;  // the effect id each channel last played
  unsigned nextEffectId_ = 1;
};

}  // namespace engine
