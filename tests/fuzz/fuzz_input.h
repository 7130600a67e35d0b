// Shared by the harnesses whose reader takes a file path: the input written
// to one file per process (in memory-backed /dev/shm when there is one),
// removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_input {

inline const std::string& path() {
  static const std::string file = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = std::string(dir) + "/qd-fuzz-" + std::to_string(getpid());
    std::atexit([] { std::remove(path().c_str()); });
    return name;
  }();
  return file;
}

// The input as the file's whole content; its path, or null when the file
// cannot be written.
inline const char* write(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path().c_str(), "wb");
  if (!f) return nullptr;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !ok) return nullptr;
  return path().c_str();
}

}  // namespace fuzz_input
