// Reader of cascade files.
//
// Format: a plain sequence of 32-bit little-endian words (ints and IEEE-754
// floats), no magic, version or checksum, in this order:
//   kind
//   kind 1 only: nbins, range, shift
//   winW, winH, keyX, keyY, spare
//   nStages, weakPerStage[nStages], stageThr[nStages], prevThr[nStages], parentThr
//   kind 0 only: prevWeight[nStages], parentWeight
//   nWeak
//   kind 0: alpha[nWeak], thr[nWeak], polarity[nWeak]
//   kind 1: table[nWeak x nbins]
//   nCoord, coord[nCoord x nWeak]
// Every count is checked against the bytes left before anything is
// allocated, and the whole record against checkMachineParam before it is
// handed out; a file with bytes past the record is refused as well.
#include "facekit/finder/machine_param_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "facekit/finder/cascade_limits.h"
#include "facekit/log_tags.h"
#include "platform/android/log.h"

namespace velmora {

namespace {

// Turns a cascade file or memory block into a checked machineParam. The file version loads the
// bytes and passes them on; the memory version reads header, stages and weak classifiers in file
// order through one shared cursor, then fills in the single fields and checks the whole. The
// helpers return null on success or a reason text, and refuse turns a reason into a log line, an
// empty record and an error code. A caller therefore gets either a complete record or one that
// owns nothing.
constexpr long kMaxFileBytes = long(kMaxTableEntries + (int64_t(8) * kMaxWeak)) * 4;

// Reads do no bounds check of their own, so has() must cover a block of words before it is read.
// Positions count words, not bytes.
class WordCursor {
 public:
  WordCursor(const unsigned char* bytes, size_t size) : bytes_(bytes), words_(size / 4) {}
  int64_t left() const { return int64_t(words_ - pos_); }
  // Negative counts are refused too, so a sum made from file values cannot pass by being below
  // what is left.
  bool has(int64_t n) const { return n >= 0 && n <= left(); }
  uint32_t word() {
    const unsigned char* p = bytes_ + 4 * pos_++;
    // Built byte by byte, so neither the machine's byte order nor the alignment of the buffer
    // matters: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  int32_t i32() { return int32_t(word()); }
  float f32() {
    const uint32_t w = word();
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
  }
  void ints(int* out, int64_t n) {
    for (int64_t i = 0; i < n; ++i) out[i] = i32();
  }
  void floats(float* out, int64_t n) {
    for (int64_t i = 0; i < n; ++i) out[i] = f32();
  }

 private:
  const unsigned char* bytes_;
  size_t words_;
  size_t pos_ = 0;
};

struct Header {
  int kind = 0, nbins = 0, range = 0;
  uint32_t shift = 0;
  int winW = 0, winH = 0, keyX = 0, keyY = 0, spare = 0;
};

int refuse(machineParam* m, const char* name, const char* reason) {
  // Frees what m owns, so m must be zeroed or validly allocated by then; both entry points zero it
  // first for this reason.
  deleteCascadeMachineParamInherit(m);
  android_log_print(ANDROID_LOG_ERROR, kLogTagFinder, "cascade %s refused: %s", name, reason);
  return kReadMalformed;
}

const char* readHeader(WordCursor& in, Header& h) {
  if (!in.has(1)) return "short file";
  // The kind comes first because it decides which words follow. The other header values are taken
  // as they are and judged later.
  h.kind = in.i32();
  if (h.kind != kCascadeDiscrete && h.kind != kCascadeReal) return "unknown kind";
  if (h.kind == kCascadeReal) {
    if (!in.has(3)) return "short file";
    h.nbins = in.i32();
    h.range = in.i32();
    h.shift = in.word();
  }
  if (!in.has(5)) return "short file";
  h.winW = in.i32();
  h.winH = in.i32();
  h.keyX = in.i32();
  h.keyY = in.i32();
  h.spare = in.i32();
  return nullptr;
}

// Reads the stage arrays into m, allocated for nStages (checked against the
// bytes left). The weak-classifier arrays come after nWeak is known.
const char* readStages(WordCursor& in, int kind, int& nStages,
                       std::vector<int>& perStage, std::vector<float>& stageThr,
                       std::vector<float>& prevThr, std::vector<float>& prevWeight,
                       float& parentThr, float& parentWeight) {
  if (!in.has(1)) return "short file";
  nStages = in.i32();
  if (nStages < 1 || nStages > kMaxStages) return "stage count out of range";
  // Counts the per-stage arrays, and the check below adds the single values: 10 stages need 4 * 10
  // + 2 = 42 words for kind 0 and 3 * 10 + 1 = 31 for kind 1.
  const int64_t perStageWords = kind == kCascadeDiscrete ? 4 : 3;
  if (!in.has(perStageWords * nStages + (kind == kCascadeDiscrete ? 2 : 1))) return "short file";
  // The stages come before nWeak in the file, but allocMachineParam needs both counts at once, so
  // the stage values wait in vectors until readWeak copies them over.
  perStage.resize(size_t(nStages));
  stageThr.resize(size_t(nStages));
  prevThr.resize(size_t(nStages));
  in.ints(perStage.data(), nStages);
  in.floats(stageThr.data(), nStages);
  in.floats(prevThr.data(), nStages);
  parentThr = in.f32();
  if (kind == kCascadeDiscrete) {
    prevWeight.resize(size_t(nStages));
    in.floats(prevWeight.data(), nStages);
    parentWeight = in.f32();
  }
  return nullptr;
}

const char* readWeak(WordCursor& in, const Header& h, machineParam* m, int nStages,
                     const std::vector<int>& perStage, const std::vector<float>& stageThr,
                     const std::vector<float>& prevThr, const std::vector<float>& prevWeight) {
  if (!in.has(1)) return "short file";
  const int nWeak = in.i32();
  if (nWeak < 0 || nWeak > kMaxWeak) return "weak count out of range";
  // nbins is still unchecked from the header, so it is bounded here, before it sizes the table.
  if (h.kind == kCascadeReal && (h.nbins < 1 || int64_t(h.nbins) * nWeak > kMaxTableEntries)) {
    return "bin count out of range";
  }
  const int64_t weakWords = h.kind == kCascadeDiscrete ? int64_t(3) * nWeak : int64_t(h.nbins) * nWeak;
  // One check covers the rest of the record, with 1 for the nCoord word. Kind 1 with 100
  // classifiers and 16 bins needs 1600 + 1 + 400 = 2001 words.
  if (!in.has(weakWords + 1 + int64_t(kCoordPerWeak) * nWeak)) return "short file";
  if (allocMachineParam(m, h.kind, nStages, nWeak, h.nbins) != 0) return "out of memory";
  std::memcpy(m->weakPerStage, perStage.data(), sizeof(int) * size_t(nStages));
  std::memcpy(m->stageThr, stageThr.data(), sizeof(float) * size_t(nStages));
  std::memcpy(m->prevThr, prevThr.data(), sizeof(float) * size_t(nStages));
  if (h.kind == kCascadeDiscrete) {
    std::memcpy(m->prevWeight, prevWeight.data(), sizeof(float) * size_t(nStages));
    in.floats(m->alpha, nWeak);
    in.floats(m->thr, nWeak);
    in.ints(m->polarity, nWeak);
  } else {
    in.floats(m->table, weakWords);
  }
  // Replaces the value allocMachineParam set. The coord array was sized for 4 per classifier, so
  // any other count must be refused before the coordinates are read.
  m->nCoord = in.i32();
  if (m->nCoord != kCoordPerWeak) return "coordinates per weak classifier not 4";
  in.ints(m->coord, int64_t(kCoordPerWeak) * nWeak);
  return nullptr;
}

}  // namespace

int readMachineParamMemory(machineParam* m, const unsigned char* bytes, size_t size,
                           const char* name) {
  std::memset(m, 0, sizeof *m);
  if (!name) name = "(memory)";
  // The cursor drops an incomplete last word, so the check for leftover words further down would
  // not notice it.
  if (size % 4 != 0) return refuse(m, name, "length not a whole number of words");
  WordCursor in(bytes, size);
  Header h;
  if (const char* reason = readHeader(in, h)) return refuse(m, name, reason);
  int nStages = 0;
  std::vector<int> perStage;
  std::vector<float> stageThr, prevThr, prevWeight;
  float parentThr = 0.0f, parentWeight = 0.0f;
  if (const char* reason = readStages(in, h.kind, nStages, perStage, stageThr, prevThr,
                                      prevWeight, parentThr, parentWeight)) {
    return refuse(m, name, reason);
  }
  if (const char* reason = readWeak(in, h, m, nStages, perStage, stageThr, prevThr, prevWeight)) {
    return refuse(m, name, reason);
  }
  // Leftover words suggest that the counts do not match the data, even though each part could be
  // read.
  if (in.left() != 0) return refuse(m, name, "bytes past the end of the cascade");
  m->parent = nullptr;
  m->parentThr = parentThr;
  m->parentWeight = parentWeight;
  m->range = h.range;
  m->nbins = h.kind == kCascadeReal ? h.nbins : 0;
  m->shift = h.shift;
  m->winW = h.winW;
  m->winH = h.winH;
  m->keyX = h.keyX;
  m->keyY = h.keyY;
  m->spare1 = h.spare;
  // Runs after the single fields are set, since it compares the arrays with the window size, key
  // point and bin settings.
  if (const char* reason = checkMachineParam(m)) return refuse(m, name, reason);
  m->winArea = m->winW * m->winH;
  return kReadOk;
}

int readMachineParamInherit(machineParam* m, const char* path, machineParam* /*parent*/) {
  std::memset(m, 0, sizeof *m);
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    std::printf("cannot open %s\n", path ? path : "(null)");
    std::fflush(stdout);
    return kReadCannotOpen;
  }
  std::vector<unsigned char> bytes;
  // Stays -1 when the seek fails, and ftell also returns -1 on failure, so one test below covers
  // both.
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || size > kMaxFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return refuse(m, path, size < 0 ? "unreadable" : "file too large");
  }
  bytes.resize(size_t(size));
  // An empty file skips the read and goes on with 0 bytes; readHeader then refuses it as a short
  // file.
  const size_t got = size > 0 ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
  std::fclose(f);
  // A file that shrank or failed while being read gives fewer bytes than its measured size and is
  // not parsed.
  if (got != bytes.size()) return refuse(m, path, "read error");
  return readMachineParamMemory(m, bytes.data(), bytes.size(), path);
}

}  // namespace velmora
