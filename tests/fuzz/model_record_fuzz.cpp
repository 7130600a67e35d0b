// The model record (VLB): any bytes through the reader; a record it takes
// writes back to bytes that read as the same record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "facekit/synth/model_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::ModelRecord record{};
  if (velmora::readModelRecord(data, size, &record) != 1) return 0;
  if (record.count < 0 || record.count > velmora::kMaxExpressions) std::abort();
  unsigned char* bytes = nullptr;
  unsigned written = 0;
  if (velmora::writeModelRecord(record.faceType, &record.chara, &record.rect, record.expressions, record.count,
                                &bytes, &written) != 1)
    std::abort();
  velmora::ModelRecord again{};
  if (velmora::readModelRecord(bytes, written, &again) != 1 || again.count != record.count ||
      std::memcmp(&again.chara, &record.chara, sizeof record.chara) != 0)
    std::abort();
  velmora::releaseModelRecord(&again);
  std::free(bytes);
  velmora::releaseModelRecord(&record);
  return 0;
}
