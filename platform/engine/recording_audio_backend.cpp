/*
 * Appends one text line to calls_ for each backend call and updates the state its queries answer
 * from, without making a sound. Playing a path marks it as loaded just as preloading does, so a
 * test may skip the preload. Music moves between playing, paused and stopped through two flags,
 * while effects are tracked by the id playEffect gives out.
 */
#include "platform/engine/recording_audio_backend.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
std::string volumeText(float volume) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", volume);
  return text;
}
}  // namespace

void RecordingAudioBackend::preloadMusic(const std::string& path) {
  calls_.push_back("preloadMusic " + path);
  loadedMusic_.insert(path);
}

void RecordingAudioBackend::playMusic(const std::string& path, bool loop) {
  calls_.push_back("playMusic " + path + (loop ? " loop" : " once"));
  loadedMusic_.insert(path);
  currentMusic_ = path;
  musicPlaying_ = true;
  musicPaused_ = false;
}

void RecordingAudioBackend::pauseMusic() {
  calls_.push_back("pauseMusic");
  // Pausing with nothing playing is recorded but leaves the state alone.
  if (musicPlaying_) musicPaused_ = true;
}

void RecordingAudioBackend::resumeMusic() {
  calls_.push_back("resumeMusic");
  musicPaused_ = false;
}

// currentMusic_ keeps the stopped track's name; releasing takes that one track out of the loaded
// set.
void RecordingAudioBackend::stopMusic(bool releaseData) {
  calls_.push_back(releaseData ? "stopMusic release" : "stopMusic");
  musicPlaying_ = false;
  musicPaused_ = false;
  if (releaseData) loadedMusic_.erase(currentMusic_);
}

void RecordingAudioBackend::setMusicVolume(float volume) {
  // Clamped before it is logged, so 1.5 is recorded as "setMusicVolume 1.00".
  musicVolume_ = std::clamp(volume, 0.f, 1.f);
  calls_.push_back("setMusicVolume " + volumeText(musicVolume_));
}

void RecordingAudioBackend::preloadEffect(const std::string& path) {
  calls_.push_back("preloadEffect " + path);
  loadedEffects_.insert(path);
}

unsigned RecordingAudioBackend::playEffect(const std::string& path, bool loop) {
  unsigned id = nextEffectId_++;
  calls_.push_back("playEffect " + path + (loop ? " loop" : "") + " -> " + std::to_string(id));
  loadedEffects_.insert(path);
  playingEffects_[id] = path;
  return id;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
  calls_.push_back("stopEffect " + std::to_string(id));
  playingEffects_.erase(id);
}

void RecordingAudioBackend::unloadEffect(const std::string& path) {
  calls_.push_back("unloadEffect " + path);
  loadedEffects_.erase(path);
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
  effectsVolume_ = std::clamp(volume, 0.f, 1.f);
  calls_.push_back("setEffectsVolume " + volumeText(effectsVolume_));
}

// The call list, both volumes and the id counter outlive this, so effects played later go on with
// new ids.
void RecordingAudioBackend::end() {
  calls_.push_back("end");
  musicPlaying_ = false;
  musicPaused_ = false;
  currentMusic_.clear();
  loadedMusic_.clear();
  loadedEffects_.clear();
  playingEffects_.clear();
}

}  // namespace engine
