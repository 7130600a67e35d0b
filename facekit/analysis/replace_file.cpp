/*
 * Puts new contents in place by writing a uniquely named sibling of the target and renaming it
 * over the target; write, flush, close and rename feed one success flag, and a false flag removes
 * the sibling.
 */
#include "facekit/analysis/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velmora {

namespace {

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool replaceFileContents(const char* path, const void* bytes, size_t size) {
  if (!path || !*path || (size > 0 && !bytes)) return false;
  // Same directory as the target, because rename cannot cross file systems.
  std::string temp = std::string(path) + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) return false;
  // mkstemp creates the file for the owner alone; resource files are read
  // by everyone.
  ::fchmod(fd, 0644);
  bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
  // close stands first so the descriptor is released even when the write failed.
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace velmora
