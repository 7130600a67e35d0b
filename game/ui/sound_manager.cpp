/*
 * Passes music and effect calls to the engine's audio and keeps the little state the engine is not
 * asked for: the paused flag and the ids of the last tap and refusal sounds.
 */
#include "game/ui/sound_manager.h"

#include "game/state/rand.h"
#include "platform/engine/audio_engine.h"

namespace {

engine::AudioEngine* audio() { return engine::AudioEngine::getInstance(); }

}  // namespace

SoundManager* SoundManager::getInstance() {
  static SoundManager* instance = new SoundManager();
  return instance;
}

void SoundManager::init() {
  // Comes first, because ending the audio drops loaded sounds and would undo the preloads below.
  audio()->end();
  audio()->setBackgroundMusicVolume(1.0f);
  audio()->preloadBackgroundMusic(kBgmMouse);
  audio()->preloadBackgroundMusic(kBgmCat);
  for (const char* effect : {kSeTap, kSeNg, kSeCatEat, kSeCatPlay, kSeGogogo, kSeVoice[0], kSeVoice[1], kSeVoice[2]}) {
    audio()->preloadEffect(effect);
  }
}

void SoundManager::playBgm(const char* path) {
  audio()->stopBackgroundMusic(false);
  audio()->playBackgroundMusic(path, true);
}

void SoundManager::pauseBgm() {
  paused_ = true;
  audio()->pauseBackgroundMusic();
}

void SoundManager::resumeBgm() {
  paused_ = false;
  audio()->resumeBackgroundMusic();
}

bool SoundManager::isBgmStopped() const {
  // Asked first: paused music is not playing either and would otherwise be taken for stopped.
  if (paused_) return false;
  return !audio()->isBackgroundMusicPlaying();
}

unsigned SoundManager::playSe(const char* path) { return audio()->playEffect(path, false); }

void SoundManager::stopSe(unsigned id) { audio()->stopEffect(id); }

// Unlike the refusal sound, an earlier tap is not stopped, so quick taps may overlap.
void SoundManager::playSeTap() { tapEffectId_ = playSe(kSeTap); }

void SoundManager::playSeNg() {
  stopSe(ngEffectId_);
  ngEffectId_ = playSe(kSeNg);
}

void SoundManager::playSeVoice() {
  // Voice 1 is the fallback for any draw outside 1 and 2.
  int k = Rand::getInstance()->randomInt(0, 3);
  // The array counts from 0, so a draw of 1 plays the second voice and 2 the third.
  playSe(k == 1 || k == 2 ? kSeVoice[k] : kSeVoice[0]);
}
