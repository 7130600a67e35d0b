/*
 * Plays the playfield's effects and pauses or resumes its music, keeping no state of its own. The
 * preprocessor picks one of two sets of the same functions: where the sound manager's header is
 * found they forward to it, else they name the sound files themselves and call the engine's audio.
 */
#include "game/scenes/playfield_sound.h"

#if __has_include("game/ui/sound_manager.h")
#include "game/ui/sound_manager.h"

namespace playfield_sound {
void playTap() { SoundManager::getInstance()->playSeTap(); }
void playCatEat() { SoundManager::getInstance()->playSeCatEat(); }
void playCatPlay() { SoundManager::getInstance()->playSeCatPlay(); }
void playGogogo() { SoundManager::getInstance()->playSeGogogo(); }
void playVoice() { SoundManager::getInstance()->playSeVoice(); }
void pauseMusic() { SoundManager::getInstance()->pauseBgm(); }
void resumeMusic() { SoundManager::getInstance()->resumeBgm(); }
}  // namespace playfield_sound

#else
#include <cstdlib>

#include "game/state/rand.h"
#include "platform/engine/audio_engine.h"

namespace playfield_sound {
namespace {
const char* const kVoices[3] = {"sounds/pimroy_speed1.mp3", "sounds/pimroy_speed2.mp3", "sounds/pimroy_speed3.mp3"};
void effect(const char* path) { engine::AudioEngine::getInstance()->playEffect(path); }
}  // namespace

void playTap() { effect("sounds/ok.mp3"); }
void playCatEat() { effect("sounds/cat_eat.mp3"); }
void playCatPlay() { effect("sounds/cat_play.mp3"); }
void playGogogo() { effect("sounds/gogogo.mp3"); }
void playVoice() {
  Rand::getInstance();
  // The draw is scaled to 0.0 to 3.0 and cut to an integer: 1073741824 gives 1.5, so k is 1 and
  // speed2 plays. Only the largest draw, 2147483647, gives 3, which the next line turns into 0 to
  // stay inside the table.
  int k = static_cast<int>(static_cast<double>(lrand48()) / 2147483647.0 * 3.0);
  effect(kVoices[(k == 1 || k == 2) ? k : 0]);
}
void pauseMusic() { engine::AudioEngine::getInstance()->pauseBackgroundMusic(); }
void resumeMusic() { engine::AudioEngine::getInstance()->resumeBackgroundMusic(); }
}  // namespace playfield_sound

#endif
