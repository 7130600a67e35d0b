// Validation of the four cascades through the finder's own recognition, on
// the faces and face-free photos that split.txt holds out from training.
//
// Usage: cascade_validate <work-dir> <cascade-dir> <report.md>
// Each held-out face is searched in a 512 x 512 analysis square cut around
// it (side five face boxes, or the photo's short side when smaller), with
// the photo's other labelled faces painted over, since the finder reports
// one face per square; it counts as found when both reported eyes lie
// within a quarter eye distance of the labelled ones.
// Each face-free photo is searched in the analysis's own centred square and
// in the squares at both ends of its long side.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "facekit/finder/test_recognition.h"
#include "tools/cascades/analysis_square.h"
#include "tools/cascades/training_photos.h"
#include "tools/cascades/training_split.h"
#include "tools/cascades/window_sampler.h"

using namespace cascades;

namespace {

struct Timing {
  double total = 0.0;
  double worst = 0.0;
  int runs = 0;
  void add(double ms) {
    total += ms;
    worst = std::max(worst, ms);
    ++runs;
  }
};

// Runs the finder on a square; true with the first face's eyes when found.
bool findEyes(velmora::testRecognition* finder, std::vector<int>* square, float* eyes,
              Timing* timing) {
  velmora::st_image img{kSquareSide, kSquareSide, square->data()};
  const auto t0 = std::chrono::steady_clock::now();
  finder->recognize(&img);
  timing->add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  return finder->getFaceNum(0) > 0 && finder->getEyePosi(eyes, 0, 0) == 0;
}

// The photo with every labelled face but the one given covered by a grey
// square of three eye distances about its eyes' midpoint.
Photo withOthersCovered(const LabelledPhoto& p, const FaceLabel& keep) {
  Photo photo = p.photo;
  const int grey[3] = {128, 128, 128};
  for (const FaceLabel& l : p.faces) {
    if (&l == &keep) continue;
    const float r = 1.5f * eyeDistance(l);
    const float cx = 0.5f * (l.rightX + l.leftX);
    const float cy = 0.5f * (l.rightY + l.leftY) - 0.3f * r;
    for (int y = std::max(0, int(cy - r)); y < std::min(photo.height, int(cy + r)); ++y) {
      for (int x = std::max(0, int(cx - r)); x < std::min(photo.width, int(cx + r)); ++x) {
        photo.pixels[size_t(y) * size_t(photo.width) + size_t(x)] = velmora::setrgb(grey);
      }
    }
  }
  return photo;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: cascade_validate <work-dir> <cascade-dir> <report.md>\n");
    return 2;
  }
  const std::string work = argv[1];
  velmora::testRecognition finder;
  if (finder.init(0, 0, argv[2]) != 0) return 1;
  const Split split = readSplit(std::string(QD_CASCADES_DIR) + "/split.txt");

  int faces = 0;
  int found = 0;
  int wrongFace = 0;
  double errorSum = 0.0;
  double errorWorst = 0.0;
  Timing timing;
  std::vector<int> square;
  const std::vector<LabelledPhoto> labelled = readLabelledPhotos(work + "/faces.tsv", work + "/ppm");
  for (const LabelledPhoto& p : labelled) {
    if (!split.heldFace(p.photo.stem) || split.isDrawing(p.photo.stem)) continue;
    for (const FaceLabel& l : p.faces) {
      const Photo photo = withOthersCovered(p, l);
      const float ed = eyeDistance(l);
      const float side = std::min({float(p.photo.width), float(p.photo.height), 5.0f * 1.9f * ed});
      const float cx = 0.5f * (l.rightX + l.leftX);
      const float cy = 0.5f * (l.rightY + l.leftY) - 0.15f * 1.9f * ed;
      const float x0 = std::clamp(cx - 0.5f * side, 0.0f, float(p.photo.width) - side);
      const float y0 = std::clamp(cy - 0.5f * side, 0.0f, float(p.photo.height) - side);
      float k = 1.0f;
      analysisSquare(photo, x0, y0, side, &square, &k);
      ++faces;
      float eyes[4];
      if (!findEyes(&finder, &square, eyes, &timing)) {
        std::fprintf(stderr, "%s: no face\n", p.photo.stem.c_str());
        continue;
      }
      const float rx = (l.rightX - x0) * k;
      const float ry = (l.rightY - y0) * k;
      const float lx = (l.leftX - x0) * k;
      const float ly = (l.leftY - y0) * k;
      const float e1 = std::hypot(eyes[0] - rx, eyes[1] - ry) / (ed * k);
      const float e2 = std::hypot(eyes[2] - lx, eyes[3] - ly) / (ed * k);
      std::fprintf(stderr, "%s: eye errors %.0f %% and %.0f %%\n", p.photo.stem.c_str(),
                   double(100.0f * e1), double(100.0f * e2));
      if (e1 > 0.25f || e2 > 0.25f) {
        ++wrongFace;
        continue;
      }
      ++found;
      errorSum += 0.5 * double(e1 + e2);
      errorWorst = std::max(errorWorst, double(std::max(e1, e2)));
    }
  }

  int squares = 0;
  int centred = 0;
  int falseCentred = 0;
  int falseAll = 0;
  std::vector<std::string> falseNames;
  const std::vector<std::string> stems = listPpmStems(work + "/ppm-nofaces");
  for (const std::string& stem : stems) {
    if (!split.heldNoFace(stem)) continue;
    Photo photo;
    if (!readPpm(work + "/ppm-nofaces/" + stem + ".ppm", &photo)) continue;
    const float side = float(std::min(photo.width, photo.height));
    std::vector<float> starts = {0.5f * float(photo.width) - 0.5f * float(photo.height)};
    if (photo.width > photo.height) starts = {starts[0], 0.0f, float(photo.width) - side};
    for (size_t i = 0; i < starts.size(); ++i) {
      float k = 1.0f;
      if (i == 0) {
        float x0 = 0.0f;
        centredSquare(photo, &square, &x0, &k);
      } else {
        analysisSquare(photo, starts[i], 0.0f, side, &square, &k);
      }
      float eyes[4];
      const bool hit = findEyes(&finder, &square, eyes, &timing);
      ++squares;
      falseAll += hit;
      if (i == 0) {
        ++centred;
        falseCentred += hit;
        if (hit) falseNames.push_back(stem);
      }
    }
  }

  FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  std::fprintf(out, "# Validation of the face and eye cascades\n\n");
  std::fprintf(out, "Written by tools/cascades/validate_cascades.cpp through the finder's own "
                    "recognition (stop rule 0, the upright pass), on identities and face-free "
                    "photos held out from training (tools/cascades/split.txt).\n\n");
  std::fprintf(out, "| figure | value | target |\n|---|---|---|\n");
  std::fprintf(out, "| faces found with both eyes | %d of %d (%.1f %%) | at least 90 %% |\n", found,
               faces, faces ? 100.0 * found / faces : 0.0);
  std::fprintf(out, "| squares whose reported face was another place | %d | |\n", wrongFace);
  std::fprintf(out, "| mean eye-centre error | %.1f %% of the eye distance | under 8 %% |\n",
               found ? 100.0 * errorSum / found : 0.0);
  std::fprintf(out, "| worst eye-centre error of a found face | %.1f %% | |\n", 100.0 * errorWorst);
  std::fprintf(out, "| false faces, analysis squares of face-free photos | %d in %d photos | at most 1 in 20 |\n",
               falseCentred, centred);
  std::fprintf(out, "| false faces, with the end squares of landscape photos too | %d in %d squares | |\n",
               falseAll, squares);
  std::fprintf(out, "| search time per 512 x 512 square | mean %.1f ms, worst %.1f ms (%d runs) | |\n",
               timing.runs ? timing.total / timing.runs : 0.0, timing.worst, timing.runs);
  if (!falseNames.empty()) {
    std::fprintf(out, "\nFace-free photos with a false face:");
    for (const std::string& n : falseNames) std::fprintf(out, " %s", n.c_str());
    std::fprintf(out, "\n");
  }
  // The standing notes on what limits the figures follow the table.
  if (FILE* notes = std::fopen((std::string(QD_CASCADES_DIR) + "/validation-notes.md").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, notes)) > 0) std::fwrite(buf, 1, n, out);
    std::fclose(notes);
  }
  std::fclose(out);
  std::printf("found %d/%d, eye error %.1f%%, false %d/%d (%d/%d)\n", found, faces,
              found ? 100.0 * errorSum / found : 0.0, falseCentred, centred, falseAll, squares);
  return 0;
}
