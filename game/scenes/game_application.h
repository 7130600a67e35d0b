// The game's application object: the launch settings and first scene, and
// the steps run when the app goes to the background and comes back. Made
// once, by the first surface initialisation (entry_points.h), and kept
// until the process ends. Main (GL) thread only.
//
// Named notifications of the game (all posted without an object):
//   "item_unlocked"            FacilityInfo::purchase, the gate tap -> main scene
//   "clear_tutorial_step"      TutorialInfo::nextStep -> main scene, status tab
//   "app_suspend"              the background step -> home playfield
//   "event_come_to_foreground" every surface initialisation after the first
#pragma once

class GameApplication {
 public:
  static constexpr const char* kAppSuspend = "app_suspend";
  static constexpr const char* kComeToForeground = "event_come_to_foreground";
  // Shown once per run when the writable directory refuses a write; play
  // goes on.
  static constexpr const char* kStorageNotice =
      "データを保存できませんでした。\n保存領域を確保してください。\nゲームはこのまま続けられます。";

  // The one instance; null until create().
  static GameApplication* getInstance();
  // Makes the instance (once; later calls return the same one).
  static GameApplication* create();
  // Drops the instance (tests).
  static void destroyInstance();

  // Runs the launch step.
  void run();

  // Set by the splash once the configuration and the player state are
  // loaded. Until then the background and foreground steps leave the game
  // state alone: building it early would read a configuration the running
  // download is about to replace, and the start would end on the error
  // dialog.
  static void setGameStateLoaded(bool loaded);
  static bool isGameStateLoaded();

  // Launch: design resolution 640 wide, no statistics, 1/60 s frames, the
  // writable directory first in the search paths, the splash scene.
  bool applicationDidFinishLaunching();
  // Music paused in the engine, "app_suspend", the visit plan written, the
  // state saved, notifications scheduled, the frame loop stopped (the state
  // steps only once the state is loaded).
  void applicationDidEnterBackground();
  // Notifications cancelled and the time away applied (once the state is
  // loaded), the main scene's tabs refreshed when it is on top, the music
  // resumed, the frame loop started.
  void applicationWillEnterForeground();

  // The tab factories and scene routes of the real game, registered at
  // launch (a rig that builds the main scene without the splash calls it).
  static void registerTabsAndRoutes();

 private:
  GameApplication() = default;
};
