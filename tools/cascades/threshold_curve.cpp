// The trade-off of the cascades' last stage: faces found and false faces
// as the last stage threshold of the face children (both files) or of the
// eye cascade is raised, on the training split and on the held-out split,
// or, with "tune", on the tuning part a "tune" training run left out alone.
//
// Usage: cascade_curve <work-dir> <cascade-dir> <report.md> [tune] [children|eye <shift>]...
// (without points: the children and the eyes each raised by 0.5, 1, 2, 4;
// with tune: the children raised by 0 to 14)
// Each point writes the shifted copies of the four files to
// <work-dir>/curve/<n>/ and runs the finder as the validation does: found
// faces in the square cut about each face (unchanged), false faces on the
// face-free photos in the analysis's four turns.
// With tune the children's raise is chosen on the tuning part by a rule
// fixed before any curve was seen: the fewest tuning faces missed plus
// tuning face-free photos with a false face, counted alike; of equal
// counts the smallest raise.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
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

struct Point {
  bool eye;     // the eye cascade's last stage, else both children's
  float shift;  // added to the last stage threshold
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
    const bool shifted = p.eye ? f == 3 : f == 1 || f == 2;
    if (!shifted) {
      if (!copyFile(from, to)) return false;
      continue;
    }
    velmora::machineParam m;
    if (velmora::readMachineParamInherit(&m, from.c_str(), nullptr) != velmora::kReadOk) return false;
    m.stageThr[m.nStages - 1] += p.shift;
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
    std::fprintf(stderr, "usage: cascade_curve <work-dir> <cascade-dir> <report.md> [children|eye <shift>]...\n");
    return 2;
  }
  const std::string work = argv[1];
  const std::string dir = argv[2];
  const bool tune = argc > 4 && std::string(argv[4]) == "tune";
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
  std::vector<Point> points = {{false, 0.0f}};
  for (int a = tune ? 5 : 4; a + 1 < argc; a += 2) {
    const std::string which = argv[a];
    char* end = nullptr;
    const float shift = std::strtof(argv[a + 1], &end);
    if ((which != "children" && which != "eye") || end == argv[a + 1] || *end != '\0') {
      std::fprintf(stderr, "cascade_curve: a point is children or eye and a number, not %s %s\n", argv[a],
                   argv[a + 1]);
      return 2;
    }
    points.push_back({which == "eye", shift});
  }
  if (points.size() == 1 && tune) {
    for (int s = 1; s <= 14; ++s) points.push_back({false, float(s)});
  } else if (points.size() == 1) {
    for (float s : {0.5f, 1.0f, 2.0f, 4.0f}) points.push_back({false, s});
    for (float s : {0.5f, 1.0f, 2.0f, 4.0f}) points.push_back({true, s});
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
  std::fprintf(out, "| last stage raised | by | training: faces found | training: false faces | %s: faces found | %s: false faces |\n",
               other, other);
  std::fprintf(out, "|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < points.size(); ++i) {
    const Counts& t = counts[i * 2];
    const Counts& h = counts[i * 2 + 1];
    std::fprintf(out, "| %s | %.1f | %d of %d | %d of %d | %d of %d | %d of %d |\n",
                 points[i].shift == 0.0f ? "none" : points[i].eye ? "eye" : "face children",
                 double(points[i].shift), t.found, t.faces, t.falseFaces, t.noFaces, h.found, h.faces,
                 h.falseFaces, h.noFaces);
  }
  if (tune) {
    size_t best = 0;
    auto cost = [&](size_t i) {
      const Counts& c = counts[i * 2 + 1];
      return c.faces - c.found + c.falseFaces;
    };
    for (size_t i = 1; i < points.size(); ++i) {
      if (points[i].eye) continue;
      if (cost(i) < cost(best) || (cost(i) == cost(best) && points[i].shift < points[best].shift)) best = i;
    }
    std::fprintf(out, "\nChosen on the tuning part (fewest faces missed plus false faces, then the smallest raise): "
                      "the children raised by %.1f (%d faces missed, %d false faces).\n",
                 double(points[best].shift), counts[best * 2 + 1].faces - counts[best * 2 + 1].found,
                 counts[best * 2 + 1].falseFaces);
    std::printf("chosen raise %.1f\n", double(points[best].shift));
  }
  std::fclose(out);
  return 0;
}
