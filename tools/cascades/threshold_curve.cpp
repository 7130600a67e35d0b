// The trade-off of the cascades' last stage: faces found and false faces
// as the last stage threshold of the face children (both files, or each
// child's file alone) or of the eye cascade is raised, on the training
// split and on the held-out split, or, with "tune", on the tuning part a
// "tune" training run left out alone.
//
// Usage: cascade_curve <work-dir> <cascade-dir> <report.md> [tune [pairs]]
//        [children|child0|child20|eye <shift>]...
// (without points: the children and the eyes each raised by 0.5, 1, 2, 4;
// with tune: both children raised by 0 to 14; with tune pairs: every pair
// of raises 0 to 14 of the upright and the 20-degree child)
// Each point writes the shifted copies of the four files to
// <work-dir>/curve/<n>/ and runs the finder as the validation does: found
// faces in the square cut about each face (unchanged), false faces on the
// face-free photos in the analysis's four turns.
// With tune the children's raises are chosen on the tuning part by a rule
// fixed before any curve was seen: the fewest tuning faces missed plus
// tuning face-free photos with a false face, counted alike; of equal
// counts the smallest sum of the two raises, then the smaller raise of the
// 20-degree child (which serves two children of the tree). Without pairs
// both children get one raise, so of equal counts the smallest wins.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "facekit/finder/machine_param_reader.h"
#include "facekit/finder/machine_param_writer.h"
#include "tools/cascades/held_out_search.h"
#include "tools/cascades/parallel_for.h"
#include "tools/cascades/training_split.h"

using namespace cascades;

namespace {

const char* const kFiles[] = {"pbface020machineparam", "pbface0machineparam", "pbface20machineparam",
                              "pbeyemachineparam"};

// Raises of the last stage thresholds: the upright child's, the 20-degree
// child's, the eye cascade's.
struct Point {
  float child0 = 0.0f;
  float child20 = 0.0f;
  float eye = 0.0f;
  float of(int file) const { return file == 1 ? child0 : file == 2 ? child20 : file == 3 ? eye : 0.0f; }
  bool none() const { return child0 == 0.0f && child20 == 0.0f && eye == 0.0f; }
};

// The material of one side of the split.
struct Material {
  std::vector<LabelledPhoto> faces;
  std::vector<Photo> noFaces;
};

struct Counts {
  int found = 0;
  int faces = 0;
  int falseFaces = 0;
  int noFaces = 0;
};

bool copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return bool(in) && bool(out);
}

// Writes the point's cascade set: the files of dir, the chosen last stage
// threshold raised by the shift.
bool writeShifted(const std::string& dir, const Point& p, const std::string& outDir) {
  mkdir(outDir.c_str(), 0755);
  for (int f = 0; f < 4; ++f) {
    const std::string from = dir + "/" + kFiles[f];
    const std::string to = outDir + "/" + kFiles[f];
    if (p.of(f) == 0.0f) {
      if (!copyFile(from, to)) return false;
      continue;
    }
    velmora::machineParam m;
    if (velmora::readMachineParamInherit(&m, from.c_str(), nullptr) != velmora::kReadOk) return false;
    m.stageThr[m.nStages - 1] += p.of(f);
    const bool ok = velmora::writeMachineParam(&m, to.c_str()) == 0;
    velmora::deleteCascadeMachineParamInherit(&m);
    if (!ok) return false;
  }
  return true;
}

Counts countSide(velmora::testRecognition* finder, const Material& side, long point) {
  Counts c;
  Timing timing;
  std::vector<int> square;
  for (const LabelledPhoto& p : side.faces) {
    for (const FaceLabel& l : p.faces) {
      const Photo photo = withOthersCovered(p, &l);
      const Cut cut = faceCut(p.photo, l, 1.0f, 0.0f);
      cutSquare(photo, cut, &square);
      float e1 = 0.0f;
      float e2 = 0.0f;
      ++c.faces;
      c.found += searchFaceSquare(finder, square.data(), cut, l, &timing, &e1, &e2) && std::max(e1, e2) <= 0.25f;
    }
  }
  for (const Photo& photo : side.noFaces) {
    float eyes[4];
    ++c.noFaces;
    const int turn = productTurn(finder, photo, eyes, &timing);
    if (turn < 0) continue;
    ++c.falseFaces;
    std::fprintf(stderr, "point %ld: false face in %s (turn %d)\n", point, photo.stem.c_str(), turn);
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: cascade_curve <work-dir> <cascade-dir> <report.md> [tune [pairs]] [children|child0|child20|eye <shift>]...\n");
    return 2;
  }
  const std::string work = argv[1];
  const std::string dir = argv[2];
  const bool tune = argc > 4 && std::string(argv[4]) == "tune";
  const bool pairs = tune && argc > 5 && std::string(argv[5]) == "pairs";
  const Split split = readSplit(std::string(QD_CASCADES_DIR) + "/split.txt");
  const Side checked[2] = {Side::kTraining, tune ? Side::kTuning : Side::kHeldOut};
  Material sides[2];  // training, then tuning or held out
  // Choosing on the tuning part needs no training side (its columns stay
  // empty).
  for (int s = tune ? 1 : 0; s < 2; ++s) {
    sides[s].faces = readFacePhotos(work, split, checked[s], tune);
    forEachNoFacePhoto(work, split, checked[s], tune,
                       [&](const std::string&, Photo& photo) { sides[s].noFaces.push_back(std::move(photo)); });
  }
  std::vector<Point> points = {Point{}};
  for (int a = pairs ? 6 : tune ? 5 : 4; a + 1 < argc; a += 2) {
    const std::string which = argv[a];
    char* end = nullptr;
    const float shift = std::strtof(argv[a + 1], &end);
    const bool known = which == "children" || which == "child0" || which == "child20" || which == "eye";
    if (!known || end == argv[a + 1] || *end != '\0') {
      std::fprintf(stderr, "cascade_curve: a point is children, child0, child20 or eye and a number, not %s %s\n",
                   argv[a], argv[a + 1]);
      return 2;
    }
    Point p;
    p.child0 = which == "children" || which == "child0" ? shift : 0.0f;
    p.child20 = which == "children" || which == "child20" ? shift : 0.0f;
    p.eye = which == "eye" ? shift : 0.0f;
    points.push_back(p);
  }
  if (points.size() == 1 && pairs) {
    for (int s0 = 0; s0 <= 14; ++s0) {
      for (int s20 = 0; s20 <= 14; ++s20) {
        if (s0 + s20 > 0) points.push_back({float(s0), float(s20), 0.0f});
      }
    }
  } else if (points.size() == 1 && tune) {
    for (int s = 1; s <= 14; ++s) points.push_back({float(s), float(s), 0.0f});
  } else if (points.size() == 1) {
    for (float s : {0.5f, 1.0f, 2.0f, 4.0f}) points.push_back({s, s, 0.0f});
    for (float s : {0.5f, 1.0f, 2.0f, 4.0f}) points.push_back({0.0f, 0.0f, s});
  }

  mkdir((work + "/curve").c_str(), 0755);
  std::vector<Counts> counts(points.size() * 2);
  bool ok = true;
  parallelFor(long(points.size()), [&](long i, int) {
    const std::string pointDir = work + "/curve/" + std::to_string(i);
    velmora::testRecognition finder;
    if (!writeShifted(dir, points[size_t(i)], pointDir) || finder.init(0, 0, pointDir.c_str()) != 0) {
      ok = false;
      return;
    }
    for (int s = 0; s < 2; ++s) counts[size_t(i) * 2 + size_t(s)] = countSide(&finder, sides[s], i);
    std::fprintf(stderr, "point %ld done\n", i);
  });
  if (!ok) {
    std::fprintf(stderr, "cascade_curve: a shifted cascade set could not be written or read\n");
    return 1;
  }
  FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  const char* other = tune ? "tuning" : "held out";
  std::fprintf(out, "| upright child raised by | 20-degree child raised by | eyes raised by | training: faces found | "
                    "training: false faces | %s: faces found | %s: false faces |\n",
               other, other);
  std::fprintf(out, "|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < points.size(); ++i) {
    const Counts& t = counts[i * 2];
    const Counts& h = counts[i * 2 + 1];
    std::fprintf(out, "| %.1f | %.1f | %.1f | %d of %d | %d of %d | %d of %d | %d of %d |\n",
                 double(points[i].child0), double(points[i].child20), double(points[i].eye), t.found, t.faces,
                 t.falseFaces, t.noFaces, h.found, h.faces, h.falseFaces, h.noFaces);
  }
  if (tune) {
    size_t best = 0;
    auto cost = [&](size_t i) {
      const Counts& c = counts[i * 2 + 1];
      return c.faces - c.found + c.falseFaces;
    };
    // Fewest missed plus false, then the smallest sum, then the smaller
    // 20-degree raise.
    auto key = [&](size_t i) {
      return std::make_tuple(cost(i), points[i].child0 + points[i].child20, points[i].child20);
    };
    for (size_t i = 1; i < points.size(); ++i) {
      if (points[i].eye != 0.0f) continue;
      if (key(i) < key(best)) best = i;
    }
    std::fprintf(out, "\nChosen on the tuning part (fewest faces missed plus false faces, then the smallest sum of "
                      "the raises, then the smaller 20-degree raise): the upright child raised by %.1f, the "
                      "20-degree child by %.1f (%d faces missed, %d false faces).\n",
                 double(points[best].child0), double(points[best].child20),
                 counts[best * 2 + 1].faces - counts[best * 2 + 1].found, counts[best * 2 + 1].falseFaces);
    std::printf("chosen raises %.1f %.1f\n", double(points[best].child0), double(points[best].child20));
  }
  std::fclose(out);
  return 0;
}
