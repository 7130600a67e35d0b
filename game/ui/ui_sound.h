// The two sounds the dialogs and tabs play: the tap and the refusal. They go
// through the game's sound manager when it is part of the build, else
// straight to the engine's audio with the same files and rules.
#pragma once

namespace ui_sound {

// "sounds/ok.mp3".
void playTap();
// "sounds/ng.mp3", stopping the previous refusal first.
void playRefusal();

}  // namespace ui_sound
