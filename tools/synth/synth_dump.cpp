// synth_dump: prints a face model container file, a raw model record or an
// expression text as readable text.
//
//   synth_dump container FILE   header, sections, images, maps, record, info
//   synth_dump record FILE      a model record (VLB) on its own
//   synth_dump exprtext FILE    an expression text ("faceanim")
//   synth_dump template FILE    a template container ("face.mko"): header,
//                               sections, image sizes and the feature text
//                               as read back (refusals name their reason)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "facekit/synth/expr_text.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/mft_text.h"
#include "facekit/synth/model_record.h"
#include "facekit/synth/template_container.h"

namespace {

using namespace velmora;

// Decodes one file of the kind named on the command line and prints what the library readers
// return, with results on stdout and complaints on stderr. main picks a single dump function and
// passes its status out as the exit code: 0 when printed, 1 when the file is refused, 2 for a bad
// command line. The container and record paths meet in dumpRecordBytes, so an embedded record
// prints like a standalone one. Pixel, text and record buffers obtained from the readers belong to
// the caller and are released with free after use.
void printRect(const CharaRect& rect) {
  std::printf("rectangle:");
  for (float v : rect.v) std::printf(" %g", v);
  std::printf("\n");
}

void printExpressions(const ExprData* e, int count) {
  std::printf("expressions: %d\n", count);
  for (int k = 0; k < count; ++k) {
    std::printf("  [%d] value %g enabled %d\n", k, e[k].value, e[k].enabled);
    for (int n = 0; n < kExprEntries; ++n) {
      const ExprEntry& entry = e[k].entries[n];
      // Type 0 marks an empty entry. n is the array position, so gaps in the printed numbers show
      // where the empty ones sit.
      if (entry.type == 0) continue;
      std::printf("      entry %2d type %d:", n, entry.type);
      for (float v : entry.v) std::printf(" %g", v);
      std::printf("\n");
    }
  }
}

void printRecord(const ModelRecord& r) {
  std::printf("model record: face type %d\n", r.faceType);
  for (int s = 0; s < kCharaSegments; ++s) {
    const CharaSegment& seg = r.chara.segments[s];
    // Empty segments are left out, but s keeps the numbering of the full array.
    if (seg.count == 0) continue;
    std::printf("  segment %2d: %d points", s, seg.count);
    for (int k = 0; k < seg.count; ++k) std::printf(" (%.4f, %.4f)", seg.xy[k][0], seg.xy[k][1]);
    std::printf("\n");
  }
  std::printf("  tail:");
  for (float v : r.chara.tail) std::printf(" %g", v);
  std::printf("\n  ");
  printRect(r.rect);
  printExpressions(r.expressions, r.count);
}

int dumpRecordBytes(const unsigned char* bytes, size_t size) {
  ModelRecord r;
  if (!readModelRecord(bytes, size, &r)) {
    std::fprintf(stderr, "synth_dump: not a valid model record (%zu bytes)\n", size);
    return 1;
  }
  std::printf("record bytes: %zu\n", size);
  printRecord(r);
  // The record owns storage beyond the struct, so it is released only after printRecord has read
  // the expressions.
  releaseModelRecord(&r);
  return 0;
}

int dumpContainer(const char* path) {
  faceBin bin;
  if (bin.openFile(path) != 0) {
    std::fprintf(stderr, "synth_dump: %s is not a readable face model container\n", path);
    return 1;
  }
  int status = 0;
  std::printf("magic 0x%X; record at %u, %u bytes\n", bin.headerWord(0), bin.headerWord(1),
              bin.headerWord(2));
  // Words 3 onwards are offset and size pairs, hence the step of 2. Pairs below word 39 are images
  // and the rest maps: k = 37 gives image 17, k = 41 gives map 1.
  for (int k = 3; k < kFaceBinHeaderWords; k += 2) {
    // A size of 0 means the section is absent.
    if (bin.headerWord(k + 1) == 0) continue;
    const bool image = k < 39;
    std::printf("%s %2d at %u, %u bytes\n", image ? "image section" : "map section",
                image ? (k - 3) / 2 : (k - 39) / 2, bin.headerWord(k), bin.headerWord(k + 1));
  }
  for (int id = 0; id < kFaceImages; ++id) {
    // Starts null so that the free below does nothing when no buffer was handed out.
    unsigned char* px = nullptr;
    unsigned w = 0, h = 0;
    const int r = bin.getImage(id, &px, &w, &h);
    if (r == 0) std::printf("image %2d: %u x %u RGBA\n", id, w, h);
    std::free(px);
  }
  for (int id = 0; id < kFaceMaps; ++id) {
    unsigned char* px = nullptr;
    unsigned w = 0, h = 0;
    if (bin.getMap(id, &px, &w, &h) == 0) std::printf("map %d: %u x %u grey\n", id, w, h);
    std::free(px);
  }
  unsigned info[kInfoWords];
  if (bin.hasInfo() && bin.getInfo(info) == 0) {
    // Only the masked bits of word 0 are the eye mode; the loop then prints the same word again
    // unmasked.
    std::printf("info: eye mode %u; words", info[0] & kInfoEyeMode);
    for (unsigned v : info) std::printf(" %u", v);
    std::printf("\n");
  } else {
    std::printf("info: none\n");
  }
  unsigned char* record = nullptr;
  unsigned size = 0;
  // A container without a record still returns 0; only a record that is present but refused turns
  // the status to 1.
  if (bin.getVLB(&record, &size) == 0) {
    status = dumpRecordBytes(record, size);
    std::free(record);
  } else {
    std::printf("model record: none\n");
  }
  return status;
}

int dumpRecordFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "synth_dump: cannot open %s\n", path);
    return 1;
  }
  // Stream buffer iterators take the bytes raw, where formatted extraction would drop those that
  // look like white space.
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  return dumpRecordBytes(bytes.data(), bytes.size());
}

int dumpExprText(const char* path) {
  ExprData* e = nullptr;
  int count = 0;
  CharaRect rect;
  if (!readExprText(0, path, &e, &count, &rect)) {
    std::fprintf(stderr, "synth_dump: %s is not a readable expression text\n", path);
    return 1;
  }
  printRect(rect);
  printExpressions(e, count);
  std::free(e);
  return 0;
}

int dumpTemplate(const char* path) {
  mkovrData container;
  if (container.openFile(path) != 0) return 1;
  std::printf("magic 0x%X; feature text at %u, %u bytes\n", container.headerWord(0),
              container.headerWord(1), container.headerWord(2));
  for (int id = 0; id < kTemplateImages; ++id) {
    // Image pairs start at word 3, offset first: id 2 has its offset in word 7 and its size in
    // word 8.
    if (container.headerWord(4 + 2 * id) == 0) continue;
    unsigned char* rgb = nullptr;
    unsigned w = 0, h = 0;
    const int r = container.getImage(id, &rgb, &w, &h);
    std::printf("image %2d at %u, %u bytes: ", id, container.headerWord(3 + 2 * id),
                container.headerWord(4 + 2 * id));
    if (r == 0) std::printf("%u x %u RGB\n", w, h);
    else std::printf("not a readable PNG\n");
    std::free(rgb);
  }
  unsigned char* text = nullptr;
  unsigned size = 0;
  // Unlike the record of a face container, the feature text is required here, so its absence ends
  // the dump with 1.
  if (container.getMFT(&text, &size) != 0) {
    std::fprintf(stderr, "synth_dump: %s has no feature text\n", path);
    return 1;
  }
  MftData* data = new MftData;
  const char* reason = nullptr;
  const bool ok = parseMFT(reinterpret_cast<const char*>(text), size, data, &reason);
  // Formats the parsed data instead of echoing the file's bytes, so the output shows what the
  // parser understood.
  if (ok) std::printf("feature text as read:\n%s", formatMFT(*data).c_str());
  else std::fprintf(stderr, "synth_dump: feature text refused: %s\n", reason);
  delete data;
  std::free(text);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: synth_dump container|record|exprtext|template FILE\n");
    return 2;
  }
  if (std::strcmp(argv[1], "container") == 0) return dumpContainer(argv[2]);
  if (std::strcmp(argv[1], "record") == 0) return dumpRecordFile(argv[2]);
  if (std::strcmp(argv[1], "exprtext") == 0) return dumpExprText(argv[2]);
  if (std::strcmp(argv[1], "template") == 0) return dumpTemplate(argv[2]);
  std::fprintf(stderr, "synth_dump: unknown kind %s\n", argv[1]);
  return 2;
}
