// The desktop runner's command line.
#pragma once

#include <string>
#include <vector>

namespace desktop {

struct ScriptedClick {
  int frame = 0;
  float x = 0, y = 0;  // surface pixels from the top left
};

struct ScriptedShot {
  int frame = 0;
  std::string path;
};

struct RunnerOptions {
  bool headless = false;
  bool demo = false;  // the demonstration scene instead of the game
  int width = 0;   // 0: 450 x 800 in a window, 720 x 1280 headless
  int height = 0;
  int frames = 0;  // 0: until the window closes (headless: 600)
  std::string serverUrl;    // empty: serve the packaged document on loopback
  std::string configPath;   // the packaged document
  std::string photoPath;    // the camera stand-in's photo
  std::string writablePath;
  std::string assetRoot;
  std::string resourcePath;  // what the host answers for the resource directory
  std::string screenshotDir = ".";
  bool answerDialogs = false;  // log and answer host dialogs even with a display
  bool endDialogAnswer = false;  // what a logged end dialog answers (yes = end)
  bool verbose = false;          // debug lines too (every host call)
  std::vector<ScriptedClick> clicks;
  std::vector<ScriptedShot> shots;
  std::vector<int> backKeys;  // frames at which the back key is pressed
};

// Parses argv; false with a message in *error for an unknown or malformed
// option.
bool parseRunnerOptions(int argc, char** argv, RunnerOptions* options, std::string* error);
const char* runnerUsage();

}  // namespace desktop
