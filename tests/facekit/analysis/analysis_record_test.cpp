// The whole analysis against the records kept in
// tests/fixtures/faces/analysis_records.tsv: the result, the image
// direction, the face centre, the generator's next draw, every point of part slots 0-5 and every
// contour point, bit for bit (floats printed with 9 significant digits,
// which tells every two floats apart). Cases: the committed test photo with
// the kit's resources and cascade finder (as it is and as the benchmarks'
// 640 x 480 cut), and synthetic faces with the kit's networks or the
// stand-in ones behind a stub finder (level, tilted, a portrait photo,
// eyes very close together).
//
// The kit cases hold only while the kit's files are those the record was
// made with (their digest is in the record). After new networks, tables or
// cascades write the record anew:
//   QD_RECORD_ANALYSIS=1 ctest --test-dir build -R AnalysisRecord
#include <gtest/gtest.h>

#include <lodepng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "facekit/analysis/synth_param_main.h"
#include "tests/facekit/analysis/analysis_bench_setup.h"
#include "tests/facekit/analysis/analysis_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using analysis_fixtures::FacePhoto;
using analysis_fixtures::StubFinder;

std::string sourcePath(const std::string& rel) { return analysis_bench::sourceDir() + "/" + rel; }
std::string recordPath() { return sourcePath("tests/fixtures/faces/analysis_records.tsv"); }
std::string kitDir() { return sourcePath("assets/kit"); }

bool recording() { return std::getenv("QD_RECORD_ANALYSIS") != nullptr; }

// FNV-1a over every kit file the analysis reads, as hex.
std::string kitDigest() {
  std::vector<std::string> names = {"pbface020machineparam", "pbface0machineparam", "pbface20machineparam",
                                    "pbeyemachineparam",     "headtemplate_txt",    "ago_map_bmp",
                                    "yokoimg_bin",           "meancont_txt"};
  for (const auto& file : analysis_fixtures::networkFiles()) names.push_back(file.first);
  uint64_t h = 1469598103934665603ull;
  for (const std::string& name : names) {
    std::ifstream in(kitDir() + "/" + name, std::ios::binary);
    for (char c; in.get(c);) h = (h ^ uint64_t(uint8_t(c))) * 1099511628211ull;
    h = (h ^ 0xffu) * 1099511628211ull;  // file boundary
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string formatFloat(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

std::string formatPoints(const float* xy, int count) {
  std::string s;
  for (int i = 0; i < 2 * count; ++i) s += (i ? " " : "") + formatFloat(xy[i]);
  return s;
}

// The lines of one analysis: result and globals (with the C library
// generator's next draw, which the network set-ups and the contour seed),
// slots 0-5, the contour.
std::vector<std::string> analysisLines(const std::string& name, const FacePhoto& photo) {
  synthParam* record = nullptr;
  const int r = synthParamMain(photo.width, photo.height, photo.rgb.data(), nullptr, &record);
  std::vector<std::string> lines;
  lines.push_back(name + "\tresult\t" + std::to_string(r) + "\t" + std::to_string(record ? record->imageDirection : -9) +
                  "\t" + formatFloat(sp_facecenter_x) + " " + formatFloat(sp_facecenter_y) + " " +
                  formatFloat(sp_src_center_x) + " " + formatFloat(sp_src_center_y) + "\t" +
                  std::to_string(lrand48()));
  if (!record) return lines;
  for (int p = 0; p < 6; ++p) {
    const synthParamPart& part = record->parts[p];
    lines.push_back(name + "\tslot " + std::to_string(p) + "\t" + std::to_string(part.count) + "\t" +
                    formatPoints(&part.points[0][0], part.count));
  }
  lines.push_back(name + "\tcontour\t" + std::to_string(record->contourCount) + "\t" +
                  formatPoints(record->contour, record->contourCount));
  releaseSynthParamRecord(record);
  return lines;
}

FacePhoto astronaut() {
  FacePhoto p;
  unsigned char* rgb = nullptr;
  unsigned w = 0, h = 0;
  if (lodepng_decode24_file(&rgb, &w, &h, sourcePath("tests/fixtures/faces/astronaut.png").c_str()) != 0) return p;
  p.width = static_cast<int>(w);
  p.height = static_cast<int>(h);
  p.rgb.assign(rgb, rgb + static_cast<size_t>(w) * h * 3);
  std::free(rgb);
  return p;
}

// The stub reports the drawn eyes as the unturned try sees them, the
// second one raised by `tilt` square pixels.
void stubEyes(const FacePhoto& face, float tilt, StubFinder* finder) {
  for (int k = 0; k < 2; ++k)
    analysis_fixtures::photoToSquare(face, face.eyes[2 * k], face.eyes[2 * k + 1], &finder->eyes[2 * k],
                                     &finder->eyes[2 * k + 1]);
  finder->eyes[3] += tilt;
  finder->faceOnCall = {0};
  finder->calls = 0;
}

// Every case's lines, in the record's order.
std::vector<std::string> allLines() {
  std::vector<std::string> lines;
  auto append = [&](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
  // The kit's cascades and networks.
  EXPECT_EQ(synthParamInit(kitDir().c_str()), 0);
  setSynthParamFinder(nullptr, nullptr);
  append(analysisLines("kit astronaut 512x512", astronaut()));
  append(analysisLines("kit astronaut 640x480", analysis_bench::photo640x480()));
  StubFinder finder;
  setSynthParamFinder(&StubFinder::find, &finder);
  FacePhoto face = analysis_fixtures::syntheticFace();
  stubEyes(face, 0, &finder);
  append(analysisLines("kit synthetic level", face));
  stubEyes(face, 9, &finder);
  append(analysisLines("kit synthetic tilted", face));
  FacePhoto portrait = analysis_fixtures::syntheticFace(360, 480);
  stubEyes(portrait, -5, &finder);
  append(analysisLines("kit synthetic portrait", portrait));
  finder.eyes[0] = finder.eyes[2] + 4;  // eyes 4 pixels apart
  finder.eyes[1] = finder.eyes[3];
  finder.calls = 0;
  append(analysisLines("kit synthetic close eyes", portrait));
  // The stand-in resources: every network answers the same everywhere, so
  // every search keeps its first candidate.
  testing_support::TempDir standIn;
  EXPECT_TRUE(analysis_fixtures::writeAnalysisResources(standIn.path()));
  EXPECT_EQ(synthParamInit(standIn.path().c_str()), 0);
  setSynthParamFinder(&StubFinder::find, &finder);
  stubEyes(face, 0, &finder);
  append(analysisLines("stand-in synthetic level", face));
  stubEyes(face, 9, &finder);
  append(analysisLines("stand-in synthetic tilted", face));
  setSynthParamFinder(nullptr, nullptr);
  releaseSynthParam();
  return lines;
}

struct Expected {
  std::string kitDigest;
  std::vector<std::string> lines;
};

Expected readExpected() {
  Expected e;
  std::ifstream in(recordPath());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# kit ", 0) == 0) e.kitDigest = line.substr(6);
    if (line.empty() || line[0] == '#') continue;
    e.lines.push_back(line);
  }
  return e;
}

TEST(AnalysisRecord, RecordIsWrittenWhenAsked) {
  if (!recording()) GTEST_SKIP() << "set QD_RECORD_ANALYSIS=1 to write the record";
  const std::vector<std::string> lines = allLines();
  std::ofstream out(recordPath());
  out << "# Whole analyses and their records (analysis_record_test.cpp); floats with 9 digits.\n"
      << "# case, what, then: result, direction, face centre x y, source centre x y, next lrand48 | count, points | contour\n"
      << "# kit " << kitDigest() << "\n";
  for (const std::string& line : lines) out << line << "\n";
  ASSERT_TRUE(out.good());
}

TEST(AnalysisRecord, EveryCaseGivesTheRecordedRecord) {
  if (recording()) GTEST_SKIP();
  const Expected want = readExpected();
  ASSERT_FALSE(want.lines.empty()) << "no record in " << recordPath();
  ASSERT_EQ(want.kitDigest, kitDigest())
      << "the kit's networks, tables or cascades differ from those of the record; check the analysis with the "
         "record's kit, then write the record anew with QD_RECORD_ANALYSIS=1";
  const std::vector<std::string> got = allLines();
  ASSERT_EQ(got.size(), want.lines.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want.lines[i]) << "line " << i;
}

}  // namespace
