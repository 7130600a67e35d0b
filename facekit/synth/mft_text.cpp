// Feature text reader and writer (format in mft_text.h). Lines are taken
// one at a time from a bounded buffer; each value is checked against its
// capacity before it indexes anything.
#include "facekit/synth/mft_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "facekit/synth/template_container.h"

namespace velmora {
namespace {

// Turns a template's feature text into checked pixel data, writes such data back as text and
// converts it to normalised coordinates. VLMReadMFT takes the text from the container and passes
// it to parseMFT, whose parser pulls lines through a bounded reader, then gives the result to
// convertMFT. Line order matters: edges are checked against the group counts, so the groups must
// be read first. convertMFT divides by the resolution and loops over the counts without tests of
// its own, so it needs data within the limits the parser enforces. formatMFT mirrors the parser,
// so a change to one must be matched in the other.
constexpr int kSkinNumbers = 21;
constexpr int kMaxLineBytes = 1024;
// Three groups of 3, 9 and 9 numbers. A space here matches any run of white space, but sscanf
// skips none before a comma, so each comma must directly follow its number.
constexpr const char* kSkinFormat =
    "%f %f %f,%f %f %f %f %f %f %f %f %f,%f %f %f %f %f %f %f %f %f";

// Lines of a bounded text; each copied out with its terminating zero.
class LineReader {
 public:
  LineReader(const char* text, size_t size) : at_(text), end_(text + size) {}
  // ensures: true and line := the next line (without "\n", cut at
  //          kMaxLineBytes - 1 bytes); false at the end of the text.
  bool next(char line[kMaxLineBytes]) {
    if (at_ >= end_) return false;
    const char* stop = static_cast<const char*>(std::memchr(at_, '\n', size_t(end_ - at_)));
    if (!stop) stop = end_;
    size_t n = size_t(stop - at_);
    // The cut only limits what is copied. The position below still moves past the whole line, so
    // the tail of an overlong line is dropped and not read as a line of its own.
    if (n > kMaxLineBytes - 1) n = kMaxLineBytes - 1;
    std::memcpy(line, at_, n);
    line[n] = 0;
    // Steps over the newline but never past the end, so a text that ends in a newline yields no
    // extra empty line.
    at_ = stop < end_ ? stop + 1 : end_;
    return true;
  }

 private:
  const char* at_;
  const char* end_;
};

// Maps a position in the text's 21 numbers to its field, which lets reading and writing share one
// order: 2 is mean[2], 5 is covariance[2] and 12 is eigenvectors[0].
float* skinNumbers(CTInfo_t* skin, int k) {
  return k < 3 ? &skin->mean[k] : k < 12 ? &skin->covariance[k - 3] : &skin->eigenvectors[k - 12];
}
// The cast only reuses the mapping above; the value is read and nothing is written through it.
float skinNumber(const CTInfo_t& skin, int k) {
  return *skinNumbers(const_cast<CTInfo_t*>(&skin), k);
}

// Reads into a local array first. A line with too few numbers leaves skin untouched, while a
// non-finite one stops the copy at that number.
bool readSkin(const char* rest, CTInfo_t* skin) {
  float v[kSkinNumbers];
  if (std::sscanf(rest, kSkinFormat, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                  &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17],
                  &v[18], &v[19], &v[20]) != kSkinNumbers)
    return false;
  for (int k = 0; k < kSkinNumbers; ++k) {
    // sscanf accepts "nan" and "inf" for %f, so finiteness needs its own test.
    if (!std::isfinite(v[k])) return false;
    *skinNumbers(skin, k) = v[k];
  }
  return true;
}

// The mandatory lines, in order.
class MftParser {
 public:
  MftParser(const char* text, size_t size, MftData* out) : lines_(text, size), out_(out) {}

  // Returns null on success, otherwise a fixed string naming the first thing refused. Each count
  // is checked before the loop that uses it as a bound.
  const char* run() {
    // Groups, points and flags that the text does not mention stay zero or false.
    std::memset(out_, 0, sizeof *out_);
    MftData& d = *out_;
    if (!ints(2, &d.width, &d.height)) return "resolution line missing";
    // convertMFT divides by both sides, so zero must not get through.
    if (d.width < 1 || d.height < 1) return "empty resolution";
    if (!ints(2, &d.rightEye[0], &d.rightEye[1]) || !ints(2, &d.leftEye[0], &d.leftEye[1]) ||
        !ints(2, &d.mouth[0], &d.mouth[1]))
      return "eye or mouth line missing";
    if (!ints(4, &d.crop[0], &d.crop[1], &d.crop[2], &d.crop[3])) return "crop line missing";
    // Only equal sides are refused; a rectangle with left greater than right passes.
    if (d.crop[0] == d.crop[2] || d.crop[1] == d.crop[3]) return "empty crop rectangle";
    if (!line() || std::sscanf(line_, "%f", &d.ratio) != 1) return "ratio line missing";
    if (!std::isfinite(d.ratio)) return "ratio not finite";
    if (!ints(1, &d.groupCount)) return "group count missing";
    if (d.groupCount < 0 || d.groupCount > kFeatGroups) return "too many groups";
    for (int g = 0; g < d.groupCount; ++g) {
      if (!ints(1, &d.count[g])) return "point count missing";
      if (d.count[g] < 0 || d.count[g] > kFeatGroupPoints) return "too many points in a group";
      for (int k = 0; k < d.count[g]; ++k)
        if (!ints(2, &d.points[g][k][0], &d.points[g][k][1])) return "point line missing";
    }
    if (!ints(1, &d.edgeCount)) return "edge count missing";
    if (d.edgeCount < 0 || d.edgeCount > kMaxFeatEdges) return "too many edges";
    for (int e = 0; e < d.edgeCount; ++e) {
      vlmpointref_st& a = d.edgeFirst[e];
      vlmpointref_st& b = d.edgeSecond[e];
      // The points are parsed straight into the output and checked afterwards; a refusal leaves
      // them there, which is allowed because out is then undefined.
      if (!line() || std::sscanf(line_, "%d:%d %d:%d", &a.group, &a.point, &b.group, &b.point) != 4)
        return "edge line missing";
      if (!heldPoint(a) || !heldPoint(b)) return "edge names a point no group holds";
    }
    // Everything after the edges is optional, so running out of lines here is the normal end.
    while (line())
      if (const char* reason = flagLine()) return reason;
    return nullptr;
  }

 private:
  bool line() { return lines_.next(line_); }

  // Always scans for four numbers and sends those without a target to spare_. Success means at
  // least n were read: "512 640 // resolution" gives 2, enough for n = 2. Extra numbers do no
  // harm, and an empty line gives EOF, which is below any n used here.
  bool ints(int n, int* a, int* b = nullptr, int* c = nullptr, int* d = nullptr) {
    if (!line()) return false;
    return std::sscanf(line_, "%d %d %d %d", a, b ? b : &spare_, c ? c : &spare_,
                       d ? d : &spare_) >= n;
  }

  // Groups are tested against the count read from the text, not the array capacity. The group test
  // must come first because it guards the index into count.
  bool heldPoint(const vlmpointref_st& r) const {
    return r.group >= 0 && r.group < out_->groupCount && r.point >= 0 &&
           r.point < out_->count[r.group];
  }

  const char* flagLine() {
    MftData& d = *out_;
    // The loop does not stop at a match: if one flag name is the beginning of another, a line with
    // the longer name sets both.
    for (int f = 0; f < kTemplateFlagCount; ++f) {
      const size_t n = std::strlen(kTemplateFlagNames[f]);
      if (std::strncmp(line_, kTemplateFlagNames[f], n) != 0) continue;
      d.flags[f] = true;
      const char* rest = line_ + n;
      if (f == kFlagSkinColor && !readSkin(rest, &d.skin)) return "bad SKINCOLOR numbers";
      if (f == kFlagOutEqHeight &&
          std::sscanf(rest, "%d %d %d %d", &d.eqHeight[0], &d.eqHeight[1], &d.eqHeight[2],
                      &d.eqHeight[3]) != 4)
        return "bad OUT_EQHEIGHT numbers";
    }
    return nullptr;
  }

  LineReader lines_;
  MftData* out_;
  char line_[kMaxLineBytes];
  int spare_ = 0;
};

// The separate declaration carries the attribute that lets the compiler check the arguments
// against the format.
void appendf(std::string* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string* s, const char* format, ...) {
  char buffer[kMaxLineBytes];
  va_list args;
  va_start(args, format);
  // Output beyond the buffer is cut, so each call must stay under kMaxLineBytes. appendSkin
  // therefore adds one number per call.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  *s += buffer;
}

// Places commas before numbers 3 and 12, directly after the preceding number, as kSkinFormat
// requires. Nine significant digits are enough for a float to read back unchanged.
void appendSkin(std::string* s, const CTInfo_t& skin) {
  for (int k = 0; k < kSkinNumbers; ++k)
    appendf(s, "%s%.9g", k == 0 ? "" : (k == 3 || k == 12) ? "," : " ", skinNumber(skin, k));
  *s += "\n";
}

// Flips y: in a 400 x 500 picture the pixel (100, 125) becomes (0.25, 0.75).
void normalise(float out[2], const int in[2], int width, int height) {
  out[0] = float(in[0]) / float(width);
  out[1] = 1.0f - float(in[1]) / float(height);
}

}  // namespace

// On success *reason is set to null, so a caller's preset text does not survive the call.
bool parseMFT(const char* text, size_t size, MftData* out, const char** reason) {
  MftParser parser(text, size, out);
  const char* why = parser.run();
  if (reason) *reason = why;
  return why == nullptr;
}

std::string formatMFT(const MftData& d) {
  std::string s;
  appendf(&s, "%d %d // resolution\n", d.width, d.height);
  appendf(&s, "%d %d // right eye\n", d.rightEye[0], d.rightEye[1]);
  appendf(&s, "%d %d // left eye\n", d.leftEye[0], d.leftEye[1]);
  appendf(&s, "%d %d // mouth\n", d.mouth[0], d.mouth[1]);
  appendf(&s, "%d %d %d %d // crop LTRB\n", d.crop[0], d.crop[1], d.crop[2], d.crop[3]);
  appendf(&s, "%.9g // morph ratio\n", double(d.ratio));
  appendf(&s, "%d // groups\n", d.groupCount);
  for (int g = 0; g < d.groupCount; ++g) {
    appendf(&s, "%d // group %d\n", d.count[g], g);
    for (int k = 0; k < d.count[g]; ++k) appendf(&s, "%d %d\n", d.points[g][k][0], d.points[g][k][1]);
  }
  appendf(&s, "%d // edges\n", d.edgeCount);
  for (int e = 0; e < d.edgeCount; ++e)
    appendf(&s, "%d:%d %d:%d\n", d.edgeFirst[e].group, d.edgeFirst[e].point,
            d.edgeSecond[e].group, d.edgeSecond[e].point);
  for (int f = 0; f < kTemplateFlagCount; ++f) {
    if (!d.flags[f]) continue;
    s += kTemplateFlagNames[f];
    if (f == kFlagSkinColor) {
      s += " ";
      appendSkin(&s, d.skin);
    } else if (f == kFlagOutEqHeight) {
      appendf(&s, " %d %d %d %d\n", d.eqHeight[0], d.eqHeight[1], d.eqHeight[2], d.eqHeight[3]);
    } else {
      s += "\n";
    }
  }
  // The leading "# " keeps the line from matching SKINCOLOR at its start, so it reads back as a
  // comment.
  if (d.hasMeasuredSkin) {
    s += "# SKINCOLOR ";
    appendSkin(&s, d.measuredSkin);
  }
  return s;
}

void convertMFT(const MftData& d, MftTemplate* out) {
  // Points beyond a group's count stay zero.
  std::memset(out, 0, sizeof *out);
  const int W = d.width, H = d.height;
  normalise(out->features.rightEye, d.rightEye, W, H);
  normalise(out->features.leftEye, d.leftEye, W, H);
  normalise(out->features.mouth, d.mouth, W, H);
  for (int g = 0; g < d.groupCount; ++g) {
    out->features.count[g] = d.count[g];
    for (int k = 0; k < d.count[g]; ++k) normalise(out->features.points[g][k], d.points[g][k], W, H);
  }
  // Must follow the group loop, which would otherwise overwrite these two points when group 3
  // holds more than five. The group's count is left as read.
  if (d.flags[kFlagOutEqHeight]) {
    normalise(out->features.points[3][5], &d.eqHeight[0], W, H);
    normalise(out->features.points[3][6], &d.eqHeight[2], W, H);
  }
  out->edges.count = d.edgeCount;
  for (int e = 0; e < d.edgeCount; ++e) {
    out->edges.first[e] = d.edgeFirst[e];
    out->edges.second[e] = d.edgeSecond[e];
  }
  out->width = W;
  out->height = H;
  // With y upwards the top edge gets the larger value: crop 100, 50, 400, 450 in a 500 x 500
  // picture gives 0.2, 0.9, 0.8, 0.1.
  out->ltrb[0] = float(d.crop[0]) / float(W);
  out->ltrb[1] = 1.0f - float(d.crop[1]) / float(H);
  out->ltrb[2] = float(d.crop[2]) / float(W);
  out->ltrb[3] = 1.0f - float(d.crop[3]) / float(H);
  out->ratio = d.ratio;
  out->skin = d.skin;
  std::memcpy(out->flags, d.flags, sizeof out->flags);
}

// The container allocates the text and this function frees it. out is written only when parsing
// succeeds.
int VLMReadMFT(MftTemplate* out, const char* path) {
  mkovrData container;
  if (container.openFile(path) != 0) {
    std::fprintf(stderr, "Can't open file :%s. Please check the path.\n", path ? path : "");
    return 1;
  }
  unsigned char* text = nullptr;
  unsigned size = 0;
  if (container.getMFT(&text, &size) != 0) {
    std::fprintf(stderr, "template %s: no feature text\n", path);
    return 2;
  }
  MftData* data = static_cast<MftData*>(std::malloc(sizeof(MftData)));
  // Stands as the reason if the allocation fails, since parseMFT is then not called; that case
  // also returns 2.
  const char* reason = "out of memory";
  const bool ok = data && parseMFT(reinterpret_cast<const char*>(text), size, data, &reason);
  if (ok) convertMFT(*data, out);
  else std::fprintf(stderr, "template %s: feature text refused: %s\n", path, reason);
  std::free(data);
  std::free(text);
  return ok ? 0 : 2;
}

}  // namespace velmora
