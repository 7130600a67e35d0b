// Shared by the harnesses whose reader takes a file path: the input written
// to one file per process (in memory-backed /dev/shm when there is one).
// libFuzzer may end a run without the process's exit handlers, so each
// process first removes what processes that are gone left behind.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_input {

inline const char* folder() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

// Removes "qd-fuzz-<pid>" and "qd-fuzz-<pid>.d" of processes that have ended.
inline void removeLeftovers() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("qd-fuzz-", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 8, nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0) std::filesystem::remove_all(entry.path(), error);
  }
}

// The file of this process ("<folder>/qd-fuzz-<pid>"); "<that>.d/" names a
// folder of this process.
inline const std::string& path() {
  static const std::string file = [] {
    removeLeftovers();
    return std::string(folder()) + "/qd-fuzz-" + std::to_string(getpid());
  }();
  return file;
}

// The input as the whole content of the file at target; false when it
// cannot be written.
inline bool writeTo(const std::string& target, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(target.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// The input as this process's file; its path, or null when the file
// cannot be written.
inline const char* write(const uint8_t* data, size_t size) {
  return writeTo(path(), data, size) ? path().c_str() : nullptr;
}

}  // namespace fuzz_input
