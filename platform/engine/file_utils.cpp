/*
 * Keeps the process's path settings in one shared instance and does whole-file I/O on what they
 * point to. Directories are stored with a closing slash, so a look-up is plain joining of root and
 * name followed by a test on disk. The mutex guards only the settings: methods copy what they need
 * under it and touch the disk after letting go. Writing, removing and creating directories are
 * static and use none of that state.
 */
#include "platform/engine/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// An empty path stays empty instead of becoming "/", so an asset root that is not set is still
// recognised as such and skipped in look-ups.
std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string defaultWritablePath() {
  if (const char* dir = std::getenv("QD_WRITABLE_DIR")) return withSlash(dir);
  if (const char* home = std::getenv("HOME")) return withSlash(std::string(home) + "/.local/share/quindle");
  return "/tmp/quindle/";
}

// write() may take fewer bytes than offered, so the loop goes on from what is done: of 10 bytes
// with 4 taken, the next call offers 6 from offset 4. A call interrupted by a signal is simply
// repeated. Empty contents succeed without a write.
bool writeAll(int fd, const std::string& contents) {
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FileUtils::FileUtils() : writablePath_(defaultWritablePath()) {}

FileUtils* FileUtils::getInstance() {
  static FileUtils instance;
  return &instance;
}

std::string FileUtils::getWritablePath() const {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    path = writablePath_;
  }
  createDirectories(path);
  return path;
}

void FileUtils::setWritablePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  writablePath_ = withSlash(path);
}

void FileUtils::setAssetRoot(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  assetRoot_ = withSlash(path);
}

std::string FileUtils::getAssetRoot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return assetRoot_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> lock(mutex_);
  searchPaths_.clear();
  for (const auto& p : paths) searchPaths_.push_back(withSlash(p));
}

std::vector<std::string> FileUtils::getSearchPaths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return searchPaths_;
}

std::string FileUtils::fullPathForFilename(const std::string& name) {
  if (name.empty()) return std::string();
  // An absolute path bypasses the search roots. Only regular files count here and below, so the
  // name of a directory gives "".
  if (name[0] == '/') return isRegularFile(name) ? name : std::string();
  std::vector<std::string> roots;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    roots = searchPaths_;
    if (!assetRoot_.empty()) roots.push_back(assetRoot_);
  }
  // The first hit wins, and the asset root was added last, so a file in a search path hides the
  // packaged one.
  for (const auto& root : roots) {
    std::string candidate = root + name;
    if (isRegularFile(candidate)) return candidate;
  }
  return std::string();
}

bool FileUtils::isFileExist(const std::string& nameOrPath) { return !fullPathForFilename(nameOrPath).empty(); }

bool FileUtils::readFile(const std::string& nameOrPath, std::string* contents) {
  std::string path = fullPathForFilename(nameOrPath);
  if (path.empty() || !contents) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  // fread() returns 0 both at the end and on an error; only ferror() tells them apart, and it must
  // be asked before the file is closed.
  bool ok = !std::ferror(f);
  std::fclose(f);
  // The caller's string changes only after a complete read; a failed one leaves it as it was.
  if (ok) contents->swap(data);
  return ok;
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& contents) {
  if (path.empty()) return false;
  // The temporary file sits in the target's own directory because rename() cannot cross file
  // systems. The process id lets removeInterruptedWrites() tell this process's files from those of
  // others.
  std::string temporary = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data must reach the disk before the rename; otherwise a power cut could leave the target's
  // name on an incomplete file.
  bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
  // close() stands on the left so that it runs even after a failed write; its own error also fails
  // the write.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool FileUtils::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// For "save.json.tmp123" the mark is at 9 and the digits start at 13, so it matches. ".tmp123" has
// no name before the mark and "a.tmp" no digits after it; neither matches.
bool FileUtils::isInterruptedWriteName(const std::string& name) {
  const size_t mark = name.rfind(".tmp");
  if (mark == std::string::npos || mark == 0 || mark + 4 == name.size()) return false;
  for (size_t i = mark + 4; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

int FileUtils::removeInterruptedWrites(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return 0;
  const std::string ownSuffix = ".tmp" + std::to_string(::getpid());
  const std::string base = withSlash(directory);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!isInterruptedWriteName(name)) continue;
    if (name.size() > ownSuffix.size() && name.compare(name.size() - ownSuffix.size(), ownSuffix.size(), ownSuffix) == 0)
      continue;  // a write of this process, still under way
    struct stat st {};
    // lstat() does not follow symbolic links, so a link with a matching name is left alone.
    if (::lstat((base + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink((base + name).c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

// Makes each prefix in turn: "/a/b/" tries "/a", "/a/b" and "/a/b/", the last just meeting EEXIST.
// EEXIST is also what a plain file in the way gives, so the stat() at the end decides whether the
// path really is a directory.
bool FileUtils::createDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    partial = path.substr(0, slash);
    if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    start = slash + 1;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace engine
