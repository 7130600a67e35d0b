/*
 * Plays the tap and refusal sounds through one of two implementations, chosen at compile time by
 * whether the sound manager's header can be found.
 */
#include "game/ui/ui_sound.h"

#if __has_include("game/ui/sound_manager.h")
#include "game/ui/sound_manager.h"

namespace ui_sound {

void playTap() { SoundManager::getInstance()->playSeTap(); }
void playRefusal() { SoundManager::getInstance()->playSeNg(); }

}  // namespace ui_sound

#else
#include "platform/engine/audio_engine.h"

namespace ui_sound {

namespace {
const char kTapFile[] = "sounds/ok.mp3";
const char kRefusalFile[] = "sounds/ng.mp3";
// Id of the last refusal, kept so that the next one can cut it off and repeated refusals do not
// pile up.
unsigned g_refusalId = 0;
}  // namespace

void playTap() { engine::AudioEngine::getInstance()->playEffect(kTapFile); }

void playRefusal() {
  engine::AudioEngine* audio = engine::AudioEngine::getInstance();
  audio->stopEffect(g_refusalId);
  g_refusalId = audio->playEffect(kRefusalFile);
}

}  // namespace ui_sound
#endif
