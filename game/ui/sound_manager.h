// The game's one contact with the engine's audio: two music tracks (the
// creatures alone, a cat in the room), five effects and three creature
// voices drawn at random. Its paused flag lets the main scene tell music the
// game paused from music that stopped by itself. Main thread only.
#pragma once

class SoundManager {
 public:
  static constexpr const char* kBgmMouse = "sounds/bgm_mouse.mp3";
  static constexpr const char* kBgmCat = "sounds/bgm_cat.mp3";
  static constexpr const char* kSeTap = "sounds/ok.mp3";
  static constexpr const char* kSeNg = "sounds/ng.mp3";
  static constexpr const char* kSeCatEat = "sounds/cat_eat.mp3";
  static constexpr const char* kSeCatPlay = "sounds/cat_play.mp3";
  static constexpr const char* kSeGogogo = "sounds/gogogo.mp3";
  static constexpr const char* kSeVoice[3] = {"sounds/pimroy_speed1.mp3", "sounds/pimroy_speed2.mp3",
                                              "sounds/pimroy_speed3.mp3"};

  // Built on first use, never destroyed.
  static SoundManager* getInstance();

  // Ends the engine's audio (everything stops, loaded sounds go), sets the
  // music volume to 1 and preloads both tracks and the eight effects.
  void init();

  // Stops the current track (its data stays loaded) and loops path from its
  // start.
  void playBgm(const char* path);
  void playBgmMouse() { playBgm(kBgmMouse); }
  void playBgmCat() { playBgm(kBgmCat); }
  void pauseBgm();
  void resumeBgm();
  // False while the game paused the music; otherwise whether no music plays.
  bool isBgmStopped() const;

  unsigned playSe(const char* path);
  void stopSe(unsigned id);
  void playSeTap();
  // One refusal at a time: the previous one is stopped first.
  void playSeNg();
  void playSeCatEat() { playSe(kSeCatEat); }
  void playSeCatPlay() { playSe(kSeCatPlay); }
  void playSeGogogo() { playSe(kSeGogogo); }
  void playSeVoice();

 private:
  SoundManager() = default;
  unsigned tapEffectId_ = 0;
  unsigned ngEffectId_ = 0;
  bool paused_ = false;
};
