/*
 * Plays one music track and up to sixteen overlapping effects through SDL_mixer, loading each file
 * on first use and keeping it in a map under the path the caller gave. Preloading only fills the
 * same maps early. Each started effect gets a fresh id, stored in the slot of its mixer channel,
 * and stopEffect() searches those slots to find the channel again. The maps own the loaded data,
 * so playback is halted before anything is freed.
 */
#include "platform/engine/sdl_mixer_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace engine {

namespace {
constexpr const char* kTag = "engine";
constexpr int kChannels = 16;

std::string resolve(const std::string& path) {
  return FileUtils::getInstance()->fullPathForFilename(path);
}

// Maps 0..1 to the mixer's 0..128, dropping the fraction: 0.5 gives 64, 0.3 gives 38.
int mixVolume(float volume) { return static_cast<int>(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME); }
}  // namespace

SdlMixerAudioBackend::SdlMixerAudioBackend() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    android_log_print(ANDROID_LOG_WARN, kTag, "no audio: %s", SDL_GetError());
    return;
  }
  // The result is not checked: a missing decoder shows later, when a file of that kind fails to
  // load.
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    android_log_print(ANDROID_LOG_WARN, kTag, "no audio device: %s", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  // Slot n belongs to mixer channel n; 0 means no effect, which is why ids start at 1.
  channelIds_.assign(kChannels, 0);
}

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
  if (!open_) return;
  // Chunks and music must be freed while the mixer is still open, so end() runs before
  // Mix_CloseAudio().
  end();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

_Mix_Music* SdlMixerAudioBackend::loadMusic(const std::string& path) {
  auto it = music_.find(path);
  if (it != music_.end()) return it->second;
  std::string full = resolve(path);
  Mix_Music* music = full.empty() ? nullptr : Mix_LoadMUS(full.c_str());
  if (!music) {
    android_log_print(ANDROID_LOG_WARN, kTag, "cannot load music %s", path.c_str());
    return nullptr;
  }
  music_[path] = music;
  return music;
}

Mix_Chunk* SdlMixerAudioBackend::loadEffect(const std::string& path) {
  auto it = effects_.find(path);
  if (it != effects_.end()) return it->second;
  std::string full = resolve(path);
  Mix_Chunk* chunk = full.empty() ? nullptr : Mix_LoadWAV(full.c_str());
  if (!chunk) {
    android_log_print(ANDROID_LOG_WARN, kTag, "cannot load effect %s", path.c_str());
    return nullptr;
  }
  effects_[path] = chunk;
  return chunk;
}

void SdlMixerAudioBackend::preloadMusic(const std::string& path) {
  if (open_) loadMusic(path);
}

void SdlMixerAudioBackend::playMusic(const std::string& path, bool loop) {
  if (!open_) return;
  // Halting comes first, so the old track stops even when the new one cannot be loaded.
  Mix_HaltMusic();
  Mix_Music* music = loadMusic(path);
  if (!music) return;
  currentMusic_ = path;
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // Music takes the number of plays, so 1 is once; Mix_PlayChannel() in playEffect() takes the
  // number of repeats, so there 0 is once.
  if (Mix_PlayMusic(music, loop ? -1 : 1) != 0)
    android_log_print(ANDROID_LOG_WARN, kTag, "cannot play %s: %s", path.c_str(), Mix_GetError());
}

void SdlMixerAudioBackend::pauseMusic() {
  if (open_) Mix_PauseMusic();
}

void SdlMixerAudioBackend::resumeMusic() {
  if (open_) Mix_ResumeMusic();
}

void SdlMixerAudioBackend::stopMusic(bool releaseData) {
  if (!open_) return;
  Mix_HaltMusic();
  if (!releaseData) return;
  // currentMusic_ is the last track that loaded, not necessarily one still sounding; if it was
  // freed already, the lookup misses and nothing happens.
  auto it = music_.find(currentMusic_);
  if (it != music_.end()) {
    Mix_FreeMusic(it->second);
    music_.erase(it);
  }
}

bool SdlMixerAudioBackend::isMusicPlaying() const {
  // Mix_PlayingMusic() stays non-zero while music is paused, so the pause is tested too.
  return open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void SdlMixerAudioBackend::setMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.f, 1.f);
  if (open_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

void SdlMixerAudioBackend::preloadEffect(const std::string& path) {
  if (open_) loadEffect(path);
}

unsigned SdlMixerAudioBackend::playEffect(const std::string& path, bool loop) {
  if (!open_) return 0;
  Mix_Chunk* chunk = loadEffect(path);
  if (!chunk) return 0;
  // -1 takes the first free channel; with all sixteen busy the call fails and 0 is returned, so no
  // running effect is cut off.
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 || channel >= static_cast<int>(channelIds_.size())) return 0;
  Mix_Volume(channel, mixVolume(effectsVolume_));
  unsigned id = nextEffectId_++;
  channelIds_[channel] = id;
  return id;
}

void SdlMixerAudioBackend::stopEffect(unsigned id) {
  // 0 also marks empty slots, so it must not be searched for.
  if (!open_ || id == 0) return;
  for (size_t channel = 0; channel < channelIds_.size(); ++channel) {
    if (channelIds_[channel] != id) continue;
    // The channel may have moved on to another effect since; it was then
    // given another id, so a match means it still plays this one (or ended).
    if (Mix_Playing(static_cast<int>(channel))) Mix_HaltChannel(static_cast<int>(channel));
    channelIds_[channel] = 0;
  }
}

void SdlMixerAudioBackend::haltChannelsPlaying(const Mix_Chunk* chunk) {
  for (size_t channel = 0; channel < channelIds_.size(); ++channel) {
    // Mix_GetChunk() reports a channel's last chunk even after it ended, so finished channels can
    // match too.
    if (Mix_GetChunk(static_cast<int>(channel)) == chunk) {
      Mix_HaltChannel(static_cast<int>(channel));
      channelIds_[channel] = 0;
    }
  }
}

void SdlMixerAudioBackend::unloadEffect(const std::string& path) {
  if (!open_) return;
  auto it = effects_.find(path);
  if (it == effects_.end()) return;
  haltChannelsPlaying(it->second);
  Mix_FreeChunk(it->second);
  effects_.erase(it);
}

void SdlMixerAudioBackend::setEffectsVolume(float volume) {
  effectsVolume_ = std::clamp(volume, 0.f, 1.f);
  if (open_) Mix_Volume(-1, mixVolume(effectsVolume_));
}

// Empties both maps but leaves the device open and the volumes set, so a later play call loads its
// file anew.
void SdlMixerAudioBackend::end() {
  if (!open_) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  std::fill(channelIds_.begin(), channelIds_.end(), 0u);
  for (auto& entry : music_) Mix_FreeMusic(entry.second);
  music_.clear();
  currentMusic_.clear();
  for (auto& entry : effects_) Mix_FreeChunk(entry.second);
  effects_.clear();
}

}  // namespace engine
