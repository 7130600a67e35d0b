// A set of files in one directory replaced together: either every file of
// the set has its new content or every one keeps its old content, even when
// the process is killed part way.
//
// The new contents are written to temporary files beside their targets
// ("<name>.new"). commit() then writes a journal naming the set (written
// atomically), renames each temporary file over its target and removes the
// journal. recover() finishes a commit whose journal exists (the renames are
// done again where the temporary file is still there) and removes stray
// temporary files of a set that never reached its journal. Call it before
// anything reads the files.
#pragma once

#include <string>
#include <vector>

class FileCommit {
 public:
  // dir: the directory of the set, ending in "/".
  explicit FileCommit(std::string dir);
  // Drops whatever was staged and not committed.
  ~FileCommit();
  FileCommit(const FileCommit&) = delete;
  FileCommit& operator=(const FileCommit&) = delete;

  // The temporary path to write name's new content to. name is a bare file
  // name; the same name staged twice gives the same path.
  std::string stage(const std::string& name);
  // Replaces every staged file. False (logged) when the journal cannot be
  // written, which leaves the old files; once the journal is down the set
  // is complete after this call or after the next recover().
  bool commit();
  // Removes the staged temporary files.
  void abandon();

  // Finishes or discards an interrupted commit in dir.
  static void recover(const std::string& dir);

  // Tests: the process "dies" after this many renames of the next commit
  // (journal and remaining temporary files left as a kill leaves them); -1
  // runs commits to the end.
  static void setStopAfterRenamesForTesting(int renames);

  static constexpr const char* kJournalName = "compose.journal";
  static constexpr const char* kTemporarySuffix = ".new";

 private:
  std::string dir_;
  std::vector<std::string> names_;
};
