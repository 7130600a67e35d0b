// The finder's detections on the fixed analysis squares against the record
// kept in tests/fixtures/faces/finder_detections.tsv: every pass's face
// count, rectangle and both eye centres, bit for bit. Two cascade sets: the
// committed kit cascades (checked only while the files are the ones the
// record was made with) and generated ones that pass many windows, so the
// grouping and eye search see plenty of candidates.
// QD_RECORD_FINDER_DETECTIONS=1 writes the record anew instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/cascade_eval_wide.h"
#include "facekit/finder/machine_param_writer.h"
#include "facekit/finder/test_recognition.h"
#include "tests/facekit/finder/cascade_fixtures.h"
#include "tests/facekit/finder/finder_squares.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

const char* const kFiles[4] = {"pbface020machineparam", "pbface0machineparam", "pbface20machineparam",
                               "pbeyemachineparam"};

std::string recordPath() { return finder_squares::sourceDir() + "/tests/fixtures/faces/finder_detections.tsv"; }

// FNV-1a over the four cascade files of dir, as hex.
std::string cascadeDigest(const std::string& dir) {
  uint64_t h = 1469598103934665603ull;
  for (const char* name : kFiles) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    for (char c; in.get(c);) h = (h ^ uint64_t(uint8_t(c))) * 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
  return text;
}

// Cascades of four stages with seeded features; each stage passes about
// half of the windows that reach it.
void writeGeneratedCascades(const std::string& dir) {
  for (int i = 0; i < 4; ++i) {
    finder_test::Cascade c;
    const bool eye = i == 3;
    finder_test::makeRandomCascade(&c.m, kCascadeDiscrete, {4, 8, 16, 24}, eye ? 12 : 20, eye ? 12 : 20,
                                   101u + uint32_t(i));
    for (int k = 0; k < c.m.nStages; ++k) c.m.stageThr[k] = 0.0f;
    ASSERT_EQ(writeMachineParam(&c.m, (dir + kFiles[i]).c_str()), 0);
  }
}

// One line per square and pass: count, rectangle and eyes (0 when absent).
std::vector<std::string> detectionLines(const std::string& set, const std::string& dir) {
  std::vector<std::string> lines;
  testRecognition finder;
  EXPECT_EQ(finder.init(2, 0, dir.c_str()), 0);
  for (const finder_squares::Square& sq : finder_squares::fixedSquares()) {
    std::vector<uint32_t> pixels = sq.pixels;
    st_image img{512, 512, reinterpret_cast<int*>(pixels.data())};
    finder.recognize(&img);
    for (int pass = 0; pass < 4; ++pass) {
      int rect[4] = {0, 0, 0, 0};
      float eyes[4] = {0, 0, 0, 0};
      finder.getFaceRect(rect, 0, pass);
      finder.getEyePosi(eyes, 0, pass);
      char text[256];
      std::snprintf(text, sizeof text, "%s\t%s\t%d\t%d\t%d %d %d %d\t%.9g %.9g %.9g %.9g", set.c_str(),
                    sq.name.c_str(), pass, finder.getFaceNum(pass), rect[0], rect[1], rect[2], rect[3],
                    double(eyes[0]), double(eyes[1]), double(eyes[2]), double(eyes[3]));
      lines.push_back(text);
    }
  }
  return lines;
}

struct Record {
  std::string kitDigest;
  std::map<std::string, std::vector<std::string>> lines;  // by set
};

Record readRecord() {
  Record r;
  std::ifstream in(recordPath());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# kit ", 0) == 0) r.kitDigest = line.substr(6);
    if (line.empty() || line[0] == '#') continue;
    r.lines[line.substr(0, line.find('\t'))].push_back(line);
  }
  return r;
}

bool recording() { return std::getenv("QD_RECORD_FINDER_DETECTIONS") != nullptr; }

void compareWithRecord(const std::string& set, const std::vector<std::string>& got) {
  const Record rec = readRecord();
  const auto want = rec.lines.find(set);
  ASSERT_NE(want, rec.lines.end()) << "no " << set << " lines in " << recordPath();
  ASSERT_EQ(want->second.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(want->second[i], got[i]);
}

TEST(DetectionRecord, RecordIsWrittenWhenAsked) {
  if (!recording()) GTEST_SKIP() << "set QD_RECORD_FINDER_DETECTIONS=1 to write the record";
  testing_support::TempDir generated;
  writeGeneratedCascades(generated.path());
  std::ofstream out(recordPath());
  out << "# The finder's detections on the fixed squares (detection_record_test.cpp).\n"
      << "# set, square, pass, faces, rectangle x y w h, eyes x0 y0 x1 y1\n"
      << "# kit " << cascadeDigest(finder_squares::kitDir()) << "\n";
  for (const std::string& line : detectionLines("kit", finder_squares::kitDir())) out << line << "\n";
  for (const std::string& line : detectionLines("generated", generated.path())) out << line << "\n";
  ASSERT_TRUE(out.good());
}

TEST(DetectionRecord, KitCascadesFindWhatWasRecorded) {
  if (recording()) GTEST_SKIP();
  const Record rec = readRecord();
  if (rec.kitDigest != cascadeDigest(finder_squares::kitDir())) {
    GTEST_SKIP() << "the kit cascades differ from those of the record; write it anew with "
                    "QD_RECORD_FINDER_DETECTIONS=1 before changing the search";
  }
  const std::vector<std::string> got = detectionLines("kit", finder_squares::kitDir());
  compareWithRecord("kit", got);
  int faces = 0;
  for (const std::string& line : got) {
    std::istringstream fields(line);
    std::string field;
    for (int k = 0; k < 4; ++k) std::getline(fields, field, '\t');
    faces += std::atoi(field.c_str());
  }
  EXPECT_GE(faces, 5);  // the record must hold faces for the comparison to mean much
}

// The narrower lanes of the kind-1 search (the widest ran above): a machine
// without AVX-512 or AVX2 must find the same.
TEST(DetectionRecord, KitCascadesFindWhatWasRecordedWithNarrowerLanes) {
  if (recording()) GTEST_SKIP();
  if (readRecord().kitDigest != cascadeDigest(finder_squares::kitDir())) GTEST_SKIP() << "kit cascades changed";
  for (int lanes = kLanesScalar; lanes < bestCascadeLanes(); ++lanes) {
    ASSERT_EQ(setCascadeLanes(lanes), lanes);
    SCOPED_TRACE("lanes " + std::to_string(lanes));
    compareWithRecord("kit", detectionLines("kit", finder_squares::kitDir()));
  }
  setCascadeLanes(bestCascadeLanes());
}

TEST(DetectionRecord, GeneratedCascadesFindWhatWasRecorded) {
  if (recording()) GTEST_SKIP();
  testing_support::TempDir generated;
  writeGeneratedCascades(generated.path());
  compareWithRecord("generated", detectionLines("generated", generated.path()));
}

}  // namespace
}  // namespace velmora
