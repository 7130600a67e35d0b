#include "game/scenes/config_source.h"

#include <mutex>

#include "game/state/init_data.h"

namespace config_source {

namespace {

std::mutex mutex;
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
  std::string base = serverBaseUrl();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kDocumentPath;
}

bool isUsableDocument(const std::vector<char>& body, std::string* why) {
  if (body.empty()) {
    if (why) *why = "empty document";
    return false;
  }
  InitData candidate;
  const std::string text(body.begin(), body.end());
  if (text.find('\0') != std::string::npos) {
    if (why) *why = "document holds a NUL byte";
    return false;
  }
  if (!candidate.load(text.c_str()) || candidate.hasError()) {
    if (why) *why = candidate.errorMessage();
    return false;
  }
  return true;
}

}  // namespace config_source
