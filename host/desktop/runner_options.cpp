/*
 * Turns the command line into a RunnerOptions in one left-to-right pass, then fills the defaults
 * that depend on which options were seen. An option that takes a value consumes the next argument
 * whatever it looks like, even one that starts with dashes. The first error stops the pass, and
 * what earlier options stored stays in the result. Repeating a single-valued option overwrites it,
 * while clicks, screenshots and back keys accumulate.
 */
#include "host/desktop/runner_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace desktop {

namespace {

bool toInt(const std::string& text, int* out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // An empty text needs its own test because strtol stops at the terminator there and would pass
  // as 0. "12x" is refused since parsing stops at the x, and a number too big for long saturates
  // and fails the upper bound.
  if (text.empty() || *end != '\0' || value < 0 || value > 1000000) return false;
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

const char* runnerUsage() {
  return "usage: quindle-desktop [--headless] [--size WxH] [--frames N] [--server URL] [--config FILE]\n"
         "       [--photo FILE.png] [--writable DIR] [--assets DIR] [--resources DIR] [--screenshot-dir DIR]\n"
         "       [--click FRAME:X,Y]... [--screenshot FRAME:FILE.png]... [--demo] [--answer-dialogs] [--end-dialog yes|no]\n"
         "       [--back FRAME]... [--verbose]\n";
}

bool parseRunnerOptions(int argc, char** argv, RunnerOptions* options, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves the loop's own index onto the value, so the next round starts after it. As the last
    // argument an option has no value, and the output stays untouched.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--demo") {
      options->demo = true;
    } else if (arg == "--answer-dialogs") {
      options->answerDialogs = true;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (arg == "--back") {
      int frame = 0;
      if (!value(&v) || !toInt(v, &frame)) return fail("--back takes a frame");
      options->backKeys.push_back(frame);
    } else if (arg == "--size") {
      int w = 0, h = 0;
      // The lower bound also keeps a given width from being 0, which the end of the function reads
      // as "no size given".
      if (!value(&v) || std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
        return fail("--size takes WxH");
      }
      options->width = w;
      options->height = h;
    } else if (arg == "--frames") {
      if (!value(&v) || !toInt(v, &options->frames)) return fail("--frames takes a count");
    } else if (arg == "--server") {
      if (!value(&options->serverUrl)) return fail("--server takes a URL");
    } else if (arg == "--config") {
      if (!value(&options->configPath)) return fail("--config takes a file");
    } else if (arg == "--photo") {
      if (!value(&options->photoPath)) return fail("--photo takes a file");
    } else if (arg == "--writable") {
      if (!value(&options->writablePath)) return fail("--writable takes a directory");
    } else if (arg == "--assets") {
      if (!value(&options->assetRoot)) return fail("--assets takes a directory");
    } else if (arg == "--resources") {
      if (!value(&options->resourcePath)) return fail("--resources takes a directory");
    } else if (arg == "--screenshot-dir") {
      if (!value(&options->screenshotDir)) return fail("--screenshot-dir takes a directory");
    } else if (arg == "--end-dialog") {
      if (!value(&v) || (v != "yes" && v != "no")) return fail("--end-dialog takes yes or no");
      options->endDialogAnswer = v == "yes";
    } else if (arg == "--click") {
      ScriptedClick click;
      char tail = 0;
      // The trailing %c matches only when something follows the second number: "30:100,200"
      // converts 3 fields and passes, "30:100,200z" converts 4 and is refused.
      if (!value(&v) || std::sscanf(v.c_str(), "%d:%f,%f%c", &click.frame, &click.x, &click.y, &tail) != 3 ||
          click.frame < 0) {
        return fail("--click takes FRAME:X,Y");
      }
      options->clicks.push_back(click);
    } else if (arg == "--screenshot") {
      ScriptedShot shot;
      size_t colon;
      // Splits at the first colon, so the path may hold more of them: "120:a:b.png" gives frame
      // 120 and path "a:b.png".
      if (!value(&v) || (colon = v.find(':')) == std::string::npos || !toInt(v.substr(0, colon), &shot.frame) ||
          colon + 1 >= v.size()) {
        return fail("--screenshot takes FRAME:FILE");
      }
      shot.path = v.substr(colon + 1);
      options->shots.push_back(shot);
    } else {
      return fail("unknown option '" + arg + "'");
    }
  }
  // Runs after the loop because --headless may come later on the command line than other options.
  if (options->width == 0) {
    options->width = options->headless ? 720 : 450;
    options->height = options->headless ? 1280 : 800;
  }
  // A headless run has no window to close, so a count of 0, even a given one, becomes 600.
  if (options->frames == 0 && options->headless) options->frames = 600;
  return true;
}

}  // namespace desktop
