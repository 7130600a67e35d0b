/*
 * Holds the server's base address behind a mutex, builds the document's address from it, and tries
 * a downloaded body out on a throwaway InitData.
 */
#include "game/scenes/config_source.h"

#include <mutex>

#include "game/state/init_data.h"

namespace config_source {

namespace {

std::mutex mutex;
// Hands out a reference to the shared string, so callers must hold mutex for as long as they use
// it.
std::string& baseUrl() {
  static std::string url = kDefaultBaseUrl;
  return url;
}

}  // namespace

void setServerBaseUrl(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex);
  baseUrl() = url;
}

std::string serverBaseUrl() {
  std::lock_guard<std::mutex> lock(mutex);
  return baseUrl();
}

std::string documentUrl() {
  // Trims a copy, so the stored address stays as it was set.
  std::string base = serverBaseUrl();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kDocumentPath;
}

bool isUsableDocument(const std::vector<char>& body, std::string* why) {
  InitData candidate;
  if (!candidate.load(body.data(), body.size()) || candidate.hasError()) {
    if (why) *why = candidate.errorMessage();
    return false;
  }
  return true;
}

}  // namespace config_source
