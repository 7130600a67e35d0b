// The configuration document: any bytes through the reader that decides
// whether a download may replace "init.json". A taken document must answer
// every look-up the game makes by index.
#include <cstdint>
#include <cstdlib>

#include "game/state/init_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitData config;
  const bool taken = config.load(reinterpret_cast<const char*>(data), size);
  if (taken != config.errorMessage().empty()) std::abort();  // a refusal always says why
  if (!taken) return 0;
  for (int i = 0; i < InitData::kFacilities; ++i) {
    if (!config.getFacility(i)) std::abort();
    for (int p = 0; p < InitData::kItemsPerFacility; ++p) {
      if (!config.getItem(i, p)) std::abort();
    }
  }
  for (int level = 0; level < InitData::kGateLevels; ++level) {
    if (!config.getGate(level)) std::abort();
  }
  for (int level = 0; level < InitData::kCaseLevels; ++level) {
    if (!config.getJarashiCase(level)) std::abort();
  }
  for (int level = 0; level < InitData::kCatLevels; ++level) {
    if (!config.getCatDetail(level)) std::abort();
  }
  if (!config.getCatData() || !config.getInactiveInfo() || !config.getRoom() || !config.getJarashi() ||
      !config.getAdPercentageData())
    std::abort();
  return 0;
}
