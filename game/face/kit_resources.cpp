/*
 * Goes through the files a capture needs and collects the ones that cannot be used, in the order
 * resource directory, common parts, templates. One Check object travels through these steps: it
 * holds the root path, logs a problem as it turns up and keeps the relative path for the result.
 * Some files are opened by their reader, so damage shows as well as absence; the others are tested
 * for existence. No step stops the next, so one run can report problems from all three groups.
 */
#include "game/face/kit_resources.h"

#include <sys/stat.h>

#include <memory>

#include "facekit/analysis/analysis_state.h"
#include "facekit/synth/template_container.h"
#include "facekit/synth/vl_synth.h"
#include "game/face/character_templates.h"
#include "platform/android/log.h"

namespace {

const char kTag[] = "FaceKit";

// The cascade files of the face and eye finder.
constexpr const char* kCascades[] = {"pbface0machineparam", "pbface20machineparam", "pbface020machineparam",
                                     "pbeyemachineparam"};
constexpr const char* kCommonParts[] = {"comparts.bin", "lens.png"};

// stat succeeds for folders as well as files, which the beard folders need; a failure for whatever
// reason counts as absent.
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

class Check {
 public:
  explicit Check(const std::string& root) : root_(root) {}

  void need(const std::string& relative) {
    if (!exists(root_ + relative)) problem(relative, "missing");
  }
  void problem(const std::string& relative, const char* why) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "face kit file %s: %s", (root_ + relative).c_str(), why);
    problems_.push_back(relative);
  }
  // The part of a full path below the resource path.
  std::string relativeOf(const std::string& path) const {
    // With root "/kit/", "/kit/res/a.bin" becomes "res/a.bin"; a path that does not start with the
    // root comes back whole.
    return path.compare(0, root_.size(), root_) == 0 ? path.substr(root_.size()) : path;
  }
  const std::string& root() const { return root_; }
  // Moves the list out, so it has to be the last call on a Check.
  std::vector<std::string> take() { return std::move(problems_); }

 private:
  std::string root_;
  std::vector<std::string> problems_;
};

void checkResourceDirectory(Check& check) {
  for (const char* cascade : kCascades) check.need(std::string("res/") + cascade);
  const std::string dir = check.root() + "res";
  {
    velmora::VlSynth synth;  // reads the depth resources; logs a refusal itself
    if (synth.Init(dir.c_str(), false) != 0) check.problem("res", "depth resources refused");
  }
  auto networks = std::make_unique<velmora::AnalysisNetworks>();
  velmora::AnalysisTables tables;
  char failed[1100] = "";
  if (velmora::loadAnalysisResources(dir.c_str(), networks.get(), &tables, failed, sizeof failed) != 0) {
    // The loader hands back the path it failed on; if that exists, its content was refused.
    check.problem(check.relativeOf(failed), exists(failed) ? "refused" : "missing");
  } else {
    velmora::releaseAnalysisResources(networks.get(), &tables);
  }
}

void checkTemplates(Check& check) {
  for (int t = 0; t < kTemplateCount; ++t) {
    const std::string dir = std::string("narikiri/") + kNarikiriTemplates[t] + "/";
    const std::string container = dir + "face.mko";
    if (!exists(check.root() + container)) {
      check.problem(container, "missing");
    } else {
      velmora::mkovrData reader;
      if (reader.openFile((check.root() + container).c_str()) != 0) check.problem(container, "refused");
      reader.closeFile();
    }
    check.need(dir + "faceanim.txt");
    for (int k = 0; k < kTemplateFrames[t].count; ++k) {
      // An empty item name means the frame has no folder to look for.
      if (kTemplateFrames[t].frames[k].item[0] != '\0') check.need(dir + kTemplateFrames[t].frames[k].item);
    }
  }
}

}  // namespace

std::vector<std::string> checkFaceKit(const std::string& resourcePath) {
  Check check(resourcePath);
  checkResourceDirectory(check);
  for (const char* part : kCommonParts) check.need(std::string("comparts/") + part);
  checkTemplates(check);
  return check.take();
}
