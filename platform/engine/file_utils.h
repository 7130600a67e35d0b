// File utilities: the writable directory, search paths and whole-file I/O.
//
// Look-up order for a relative name: each search path in order, then the
// packaged asset root. setSearchPaths() replaces the list; the asset root
// always stays after it. Nothing is cached: a file written later, or one that
// shadows a packaged file, is found by the very next look-up.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
 public:
  static FileUtils* getInstance();

  // The app's writable directory, always ending in "/". Created on demand.
  std::string getWritablePath() const;
  void setWritablePath(const std::string& path);

  // The packaged asset root, searched after the search paths.
  void setAssetRoot(const std::string& path);
  std::string getAssetRoot() const;

  void setSearchPaths(const std::vector<std::string>& paths);
  std::vector<std::string> getSearchPaths() const;

  // The full path of a name: an absolute path that exists is returned as it
  // is; a relative name is searched. "" when nothing is found.
  std::string fullPathForFilename(const std::string& name);

  bool isFileExist(const std::string& nameOrPath);

  // Reads a whole file (by name or path). False when it cannot be read.
  bool readFile(const std::string& nameOrPath, std::string* contents);

  // Writes a file atomically: a temporary file beside it, flushed, then
  // renamed over the target. On failure the old file is untouched.
  static bool writeFileAtomically(const std::string& path, const std::string& contents);
  static bool removeFile(const std::string& path);
  // Removes what writes killed between writing and renaming left behind:
  // the regular files "<name>.tmp<process id>" directly in directory, but
  // those of this process. Returns how many were removed. Run at start-up.
  static int removeInterruptedWrites(const std::string& directory);
  // Whether a file name is that of a write's temporary file.
  static bool isInterruptedWriteName(const std::string& name);
  static bool createDirectories(const std::string& path);

 private:
  FileUtils();
  mutable std::mutex mutex_;
  std::string writablePath_;
  std::string assetRoot_;
  std::vector<std::string> searchPaths_;
};

}  // namespace engine
