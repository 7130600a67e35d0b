// The engine's audio: the one place the game plays sound through. It hands
// every call to its backend (audio_backend.h gives the rules). Until a
// backend is installed it uses a recording backend, which plays nothing, so
// logic and tests run without a sound device; the desktop host installs the
// SDL2_mixer backend. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/audio_backend.h"

namespace engine {

class AudioEngine {
 public:
  static AudioEngine* getInstance();

  // Replaces the backend (the old one is ended and destroyed).
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend* getBackend() const { return backend_.get(); }

  void preloadBackgroundMusic(const std::string& path) { backend_->preloadMusic(path); }
  void playBackgroundMusic(const std::string& path, bool loop = true) { backend_->playMusic(path, loop); }
  void pauseBackgroundMusic() { backend_->pauseMusic(); }
  void resumeBackgroundMusic() { backend_->resumeMusic(); }
  void stopBackgroundMusic(bool releaseData = false) { backend_->stopMusic(releaseData); }
  bool isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }
  void setBackgroundMusicVolume(float volume) { backend_->setMusicVolume(volume); }
  float getBackgroundMusicVolume() const { return backend_->getMusicVolume(); }

  void preloadEffect(const std::string& path) { backend_->preloadEffect(path); }
  unsigned playEffect(const std::string& path, bool loop = false) { return backend_->playEffect(path, loop); }
  void stopEffect(unsigned id) { backend_->stopEffect(id); }
  void unloadEffect(const std::string& path) { backend_->unloadEffect(path); }
  void setEffectsVolume(float volume) { backend_->setEffectsVolume(volume); }
  float getEffectsVolume() const { return backend_->getEffectsVolume(); }

  void end() { backend_->end(); }

 private:
  AudioEngine();
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine
