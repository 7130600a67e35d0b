// Writer of cascade files (format at the top of machine_param_reader.cpp).
#include "facekit/finder/machine_param_writer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "facekit/log_tags.h"
#include "platform/android/log.h"

namespace velmora {

namespace {


// Turns a cascade record into a flat run of 32-bit words, in memory or on disk. The size is
// computed first from the record's counts, and comes out as 0 for an unsound record. The encoder
// then checks the capacity once and pushes the fields through the sink, which has no bounds check
// of its own. The disk path encodes into a vector of exactly that size before it opens a file.
// Size formula, encoder and reader must change together, field for field.
class WordSink {
 public:
  explicit WordSink(unsigned char* out) : out_(out) {}
  // Shifts put the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02
  // 01.
  void word(uint32_t w) {
    out_[pos_++] = static_cast<unsigned char>(w);
    out_[pos_++] = static_cast<unsigned char>(w >> 8);
    out_[pos_++] = static_cast<unsigned char>(w >> 16);
    out_[pos_++] = static_cast<unsigned char>(w >> 24);
  }
  void i32(int32_t v) { word(uint32_t(v)); }
  void f32(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    word(w);
  }
  void ints(const int* v, int64_t n) {
    for (int64_t i = 0; i < n; ++i) i32(v[i]);
  }
  void floats(const float* v, int64_t n) {
    for (int64_t i = 0; i < n; ++i) f32(v[i]);
  }
  size_t size() const { return pos_; }

 private:
  unsigned char* out_;
  size_t pos_ = 0;
};

}  // namespace

size_t machineParamFileSize(const machineParam* m) {
  if (checkMachineParam(m)) return 0;
  const int64_t stages = m->nStages;
  const int64_t weak = m->nWeak;
  // Counted in 64 bits so that the products do not overflow int. A discrete record with 2 stages,
  // 5 weak classifiers and 4 coordinates each takes 36 words here and 2 + 1 + 15 = 18 below: 54
  // words, 216 bytes.
  int64_t words = 1 + 5 + 1 + 3 * stages + 1 + 1 + 1 + int64_t(m->nCoord) * weak;
  if (m->kind == kCascadeDiscrete) {
    words += stages + 1 + 3 * weak;
  } else {
    words += 3 + int64_t(m->nbins) * weak;
  }
  return size_t(words * 4);
}

int encodeMachineParam(const machineParam* m, unsigned char* out, size_t capacity) {
  const size_t size = machineParamFileSize(m);
  if (size == 0 || capacity < size) return 1;
  WordSink s(out);
  s.i32(m->kind);
  if (m->kind == kCascadeReal) {
    s.i32(m->nbins);
    s.i32(m->range);
    s.word(m->shift);
  }
  s.i32(m->winW);
  s.i32(m->winH);
  s.i32(m->keyX);
  s.i32(m->keyY);
  s.i32(m->spare1);
  s.i32(m->nStages);
  s.ints(m->weakPerStage, m->nStages);
  s.floats(m->stageThr, m->nStages);
  s.floats(m->prevThr, m->nStages);
  s.f32(m->parentThr);
  if (m->kind == kCascadeDiscrete) {
    s.floats(m->prevWeight, m->nStages);
    s.f32(m->parentWeight);
  }
  s.i32(m->nWeak);
  if (m->kind == kCascadeDiscrete) {
    s.floats(m->alpha, m->nWeak);
    s.floats(m->thr, m->nWeak);
    s.ints(m->polarity, m->nWeak);
  } else {
    s.floats(m->table, int64_t(m->nbins) * m->nWeak);
  }
  s.i32(m->nCoord);
  s.ints(m->coord, int64_t(m->nCoord) * m->nWeak);
  // Differs only if the size formula and the writes above have drifted apart.
  return s.size() == size ? 0 : 1;
}

int writeMachineParam(const machineParam* m, const char* path) {
  if (const char* reason = checkMachineParam(m)) {
    android_log_print(ANDROID_LOG_ERROR, kLogTagFinder, "cascade not written to %s: %s",
                      path ? path : "(null)", reason);
    return 1;
  }
  if (!path) return 1;
  std::vector<unsigned char> bytes(machineParamFileSize(m));
  if (encodeMachineParam(m, bytes.data(), bytes.size()) != 0) return 1;
  const std::string temp = std::string(path) + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closes even after a short write, and counts a failed close as a failure, because buffered
  // bytes may be written out only then. The rename has to wait for this result.
  if (f) ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    android_log_print(ANDROID_LOG_ERROR, kLogTagFinder, "cannot write cascade %s", path);
    return 1;
  }
  return 0;
}

}  // namespace velmora
