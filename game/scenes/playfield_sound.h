// The sounds of the playfield: the tap, the cat's bite and play, the mist
// lifting, the creatures' voices, and the music paused under the mist
// animation. They go through the game's sound manager when it is part of
// the build, else straight to the engine's audio with the same files and
// rules.
#pragma once

namespace playfield_sound {

void playTap();       // "sounds/ok.mp3"
void playCatEat();    // "sounds/cat_eat.mp3"
void playCatPlay();   // "sounds/cat_play.mp3"
void playGogogo();    // "sounds/gogogo.mp3"
void playVoice();     // one of the three voices at random
void pauseMusic();
void resumeMusic();

}  // namespace playfield_sound
