// What plays sound: looped background music and one-shot effects with ids.
//
// Rules every backend keeps:
// - One music track at a time; playing another stops the current one (its
//   data stays loaded). isMusicPlaying() is false while paused, after a stop
//   and once a track without looping has ended.
// - stopMusic(false) keeps the track's data for the next play;
//   stopMusic(true) releases it.
// - Effect ids start at 1 and are never reused; 0 means nothing was played
//   (an unreadable file). Stopping an unknown or finished id does nothing.
// - Volumes are 0..1 (clamped).
// - end() stops everything and releases every loaded sound; the volumes
//   stay.
// - Paths are names resolved through the file search paths.
#pragma once

#include <string>

namespace engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  virtual void preloadMusic(const std::string& path) = 0;
  virtual void playMusic(const std::string& path, bool loop) = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  virtual void stopMusic(bool releaseData) = 0;
  virtual bool isMusicPlaying() const = 0;
  virtual void setMusicVolume(float volume) = 0;
  virtual float getMusicVolume() const = 0;

  virtual void preloadEffect(const std::string& path) = 0;
  virtual unsigned playEffect(const std::string& path, bool loop) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void unloadEffect(const std::string& path) = 0;
  virtual void setEffectsVolume(float volume) = 0;
  virtual float getEffectsVolume() const = 0;

  virtual void end() = 0;
};

}  // namespace engine
