/*
 * Replaces a set of files as a unit that survives an interruption. Callers write to the paths
 * stage returns; commit then records the names in a journal, renames each temporary file over its
 * target and removes the journal. The journal is the turning point: without one, recover discards
 * the temporary files, and with one it carries out the remaining renames. Names are appended
 * directly to the directory, so it has to end in a slash.
 */
#include "game/face/file_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace {

const char kTag[] = "FileCommit";
// Negative means no limit; otherwise commit stops after that many renames and leaves the journal
// in place.
int stopAfterRenames = -1;

bool hasSuffix(const std::string& text, const std::string& suffix) {
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A name of the set: a bare file name, nothing that leaves the directory.
bool isBareName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Makes the renames durable before the journal goes.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// One name per line; lines that are not bare names are dropped.
std::vector<std::string> journalNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (isBareName(line)) names.push_back(line);
  }
  return names;
}

void renameStaged(const std::string& dir, const std::string& name) {
  std::string from = dir + name + FileCommit::kTemporarySuffix;
  if (::access(from.c_str(), F_OK) != 0) return;  // renamed before the interruption
  if (std::rename(from.c_str(), (dir + name).c_str()) != 0) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "cannot rename %s", from.c_str());
  }
}

}  // namespace

FileCommit::FileCommit(std::string dir) : dir_(std::move(dir)) {}

FileCommit::~FileCommit() { abandon(); }

// Returns the path to write to, or an empty string for a name that is not bare. A repeated name is
// recorded once.
std::string FileCommit::stage(const std::string& name) {
  if (!isBareName(name)) return "";
  bool known = false;
  for (const std::string& staged : names_) known = known || staged == name;
  if (!known) names_.push_back(name);
  return dir_ + name + kTemporarySuffix;
}

bool FileCommit::commit() {
  std::string journal;
  for (const std::string& name : names_) journal += name + "\n";
  // Has to be complete before the first rename, since recover relies on it to finish the set.
  if (!engine::FileUtils::writeFileAtomically(dir_ + kJournalName, journal)) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "cannot write the journal in %s", dir_.c_str());
    abandon();
    return false;
  }
  int renames = 0;
  for (const std::string& name : names_) {
    if (stopAfterRenames >= 0 && renames == stopAfterRenames) {
      names_.clear();  // what a killed process leaves behind
      return true;
    }
    renameStaged(dir_, name);
    ++renames;
  }
  syncDirectory(dir_);
  engine::FileUtils::removeFile(dir_ + kJournalName);
  names_.clear();
  return true;
}

// After a commit the list is empty, so the destructor's call removes nothing.
void FileCommit::abandon() {
  for (const std::string& name : names_) engine::FileUtils::removeFile(dir_ + name + kTemporarySuffix);
  names_.clear();
}

// Journalled renames come before the sweep, which would otherwise delete the files they need. It
// must not run while another commit has files staged in the same directory.
void FileCommit::recover(const std::string& dir) {
  std::string journal;
  if (engine::FileUtils::getInstance()->readFile(dir + kJournalName, &journal)) {
    for (const std::string& name : journalNames(journal)) renameStaged(dir, name);
    syncDirectory(dir);
    engine::FileUtils::removeFile(dir + kJournalName);
  }
  // Whatever is still staged never reached a journal.
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  // Names are collected first and deleted after the listing is closed, so the directory doesn't
  // change while it is read.
  std::vector<std::string> stray;
  while (dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (hasSuffix(name, kTemporarySuffix)) stray.push_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : stray) engine::FileUtils::removeFile(dir + name);
}

void FileCommit::setStopAfterRenamesForTesting(int renames) { stopAfterRenames = renames; }
