// Validation of the four cascades through the finder's own recognition, on
// the faces and face-free photos that split.txt holds out from training.
//
// Usage: cascade_validate <work-dir> <cascade-dir> <report.md> [crop-dir]
// (crop-dir: each false face is written there as a PPM of its face box
// and half a box around it, from the turn's analysis square)
// Three views:
// - The product's: every held-out photo goes through the analysis's own
//   turns and square (facekit/analysis/analysis_square.h), tried in the
//   analysis's order until a turn shows a face. A face-free photo with a
//   face in any turn is a false face; a face photo counts as found when the
//   first face comes from the upright turn with both eyes on a labelled face.
// - Per face: each held-out face searched in a 512 x 512 square cut around
//   it (side five face boxes, or the photo's short side when smaller), with
//   the photo's other labelled faces painted over, since the finder reports
//   one face per square; found when both reported eyes lie within a quarter
//   eye distance of the labelled ones.
// - The robustness sweep: the per-face search again for every variant of
//   photo_variants.h (roll and scale about the eyes' midpoint).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "facekit/analysis/analysis_square.h"
#include "facekit/finder/test_recognition.h"
#include "tools/cascades/cascade_cost.h"
#include "tools/cascades/consistent_labels.h"
#include "tools/cascades/face_square.h"
#include "tools/cascades/held_out_search.h"
#include "tools/cascades/photo_variants.h"
#include "tools/cascades/training_photos.h"
#include "tools/cascades/training_split.h"
#include "tools/cascades/window_sampler.h"

using namespace cascades;

namespace {

constexpr uint32_t kNoiseSeed = 1901;

// The face box the search's largest window holds, as a share of the square
// (0.8 of the shrunk copy's short side).
constexpr float kLargestFaceBox = 0.8f;

// The largest figure in percent; 0 when there are none.
double largest(const std::vector<double>& v) { return v.empty() ? 0.0 : 100.0 * *std::max_element(v.begin(), v.end()); }

struct Share {
  int found = 0;
  int runs = 0;
  int tooLarge = 0;  // runs whose face box is larger than the largest window
  double percent() const { return runs ? 100.0 * found / runs : 0.0; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: cascade_validate <work-dir> <cascade-dir> <report.md> [crop-dir]\n");
    return 2;
  }
  const std::string work = argv[1];
  velmora::testRecognition finder;
  if (finder.init(0, 0, argv[2]) != 0) return 1;
  const Split split = readSplit(std::string(QD_CASCADES_DIR) + "/split.txt");
  const std::vector<Variant> sweep = robustnessSweep();
  std::vector<Share> shares(sweep.size());

  Timing timing;
  Share product;
  int productTurned = 0;
  int productElsewhere = 0;
  int wrongFace = 0;
  std::vector<double> errors;  // per found face: the mean of its two eyes' errors
  std::vector<double> worstErrors;
  // The same against the mirror-consistent labels, where the table has them.
  std::vector<double> consistentErrors;
  std::vector<double> consistentWorst;
  std::vector<int> square;
  // The face tree alone (its windows and cost), for the misses below and the
  // face-free photos.
  FaceTreeCost tree(argv[2]);
  int faceIndex = 0;
  std::vector<LabelledPhoto> heldOut = readFacePhotos(work, split, Side::kHeldOut, false);
  const int consistentFaces = addConsistentLabels(work + "/points_symmetric.tsv", &heldOut);
  for (const LabelledPhoto& p : heldOut) {
    float eyes[4];
    const int turn = productTurn(&finder, p.photo, eyes, &timing);
    ++product.runs;
    if (turn > 0) ++productTurned;
    if (turn == 0) {
      const bool onFace = onLabelledFace(p, eyes);
      product.found += onFace;
      productElsewhere += !onFace;
    }
    std::fprintf(stderr, "%s: analysis turn %d\n", p.photo.stem.c_str(), turn);

    for (size_t i = 0; i < p.faces.size(); ++i) {
      const FaceLabel& l = p.faces[i];
      const Photo photo = withOthersCovered(p, &l);
      for (size_t v = 0; v < sweep.size(); ++v) {
        const Cut cut = faceCut(p.photo, l, sweep[v].scale, sweep[v].roll);
        cutSquare(photo, cut, &square);
        if (!applyVariant(sweep[v], kNoiseSeed + uint32_t(faceIndex), kCutSide, kCutSide, &square)) return 1;
        ++shares[v].runs;
        const float faceBox = 1.9f * eyeDistance(l) / cut.side;
        shares[v].tooLarge += faceBox > kLargestFaceBox;
        float e1 = 0.0f;
        float e2 = 0.0f;
        float eyes[4];
        const bool any = searchFaceSquare(&finder, square.data(), cut, l, &timing, &e1, &e2, eyes);
        const bool hit = any && std::max(e1, e2) <= 0.25f;
        shares[v].found += hit;
        if (!hit) {
          // Whether the face tree passed any window tells a face the
          // cascades lost from one the eye search lost.
          SearchCost missCost;
          addSquareCost(&tree, reinterpret_cast<const uint32_t*>(square.data()), &missCost);
          char label[64];
          variantLabel(sweep[v], label, sizeof label);
          std::fprintf(stderr, "%s: %s: %s (face box %.2f of the square, %ld windows pass the face tree)\n",
                       p.photo.stem.c_str(), label, any ? "another place" : "no face", double(faceBox),
                       missCost.accepted);
        }
        if (!any) continue;
        if (v != 0) continue;
        std::fprintf(stderr, "%s: eye errors %.0f %% and %.0f %%\n", p.photo.stem.c_str(),
                     double(100.0f * e1), double(100.0f * e2));
        if (!hit) {
          ++wrongFace;
          continue;
        }
        errors.push_back(0.5 * double(e1 + e2));
        worstErrors.push_back(double(std::max(e1, e2)));
        if (!p.consistent.empty()) {
          consistentWorst.push_back(double(squareEyeErrors(cut, eyes, p.consistent[i], &e1, &e2)));
          consistentErrors.push_back(0.5 * double(e1 + e2));
          std::fprintf(stderr, "%s: against mirror-consistent labels %.0f %% and %.0f %%\n", p.photo.stem.c_str(),
                       double(100.0f * e1), double(100.0f * e2));
        }
      }
      ++faceIndex;
    }
  }

  int photos = 0;
  int falsePhotos = 0;
  int falseByTurn[velmora::kTurnTries] = {};
  std::vector<std::string> falseNames;
  SearchCost cost;
  forEachNoFacePhoto(work, split, Side::kHeldOut, false, [&](const std::string& stem, Photo& photo) {
    ++photos;
    float eyes[4];
    const long acceptedBefore = cost.accepted;
    const std::string crop = argc > 4 ? std::string(argv[4]) + "/" + stem : std::string();
    const int turn = productTurn(&finder, photo, eyes, &timing, &tree, &cost, crop);
    if (cost.accepted > acceptedBefore) {
      std::fprintf(stderr, "%s: %ld upright windows pass the face tree\n", stem.c_str(),
                   cost.accepted - acceptedBefore);
    }
    if (turn < 0) return;
    ++falsePhotos;
    ++falseByTurn[turn];
    falseNames.push_back(stem + " (turn " + std::to_string(turn) + ")");
  });

  const int found = int(errors.size());
  const int faces = shares[0].runs;
  FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  std::fprintf(out, "# Validation of the face and eye cascades\n\n");
  std::fprintf(out, "Written by tools/cascades/validate_cascades.cpp through the finder's own "
                    "recognition (stop rule 0, as the analysis runs it), on identities and face-free "
                    "photos held out from training (tools/cascades/split.txt). Noise seeds %u + the "
                    "face's index.\n\n",
               kNoiseSeed);
  std::fprintf(out, "| figure | value | target |\n|---|---|---|\n");
  std::fprintf(out, "| faces found with both eyes (square cut around each face) | %d of %d (%.1f %%) | at least 97 %% |\n",
               found, faces, shares[0].percent());
  std::fprintf(out, "| squares whose reported face was another place | %d | |\n", wrongFace);
  if (consistentErrors.empty()) {
    // Without points_symmetric.tsv (see README.md) there is nothing to read
    // the targets on; say so rather than print a figure of no faces.
    std::fprintf(out, "| eye-centre error of found faces against mirror-consistent labels | not measured: no %s/points_symmetric.tsv | at most 3 %% (median), 10 %% (worst eye) |\n",
                 work.c_str());
  } else {
    std::fprintf(out, "| eye-centre error of found faces against mirror-consistent labels (%d of %d faces labelled), median (mean of both eyes) | %.1f %% of the eye distance | at most 3 %% |\n",
                 consistentFaces, faces, 100.0 * median(consistentErrors));
    std::fprintf(out, "| eye-centre error of found faces against mirror-consistent labels, worst eye | %.1f %% | at most 10 %% |\n",
                 largest(consistentWorst));
  }
  std::fprintf(out, "| eye-centre error of found faces against the labeller's own eyes, median (mean of both eyes) | %.1f %% of the eye distance | |\n",
               100.0 * median(errors));
  std::fprintf(out, "| eye-centre error of found faces against the labeller's own eyes, worst eye | %.1f %% | |\n",
               largest(worstErrors));
  std::fprintf(out, "| held-out face photos, the analysis's square and turns: upright face on a labelled face | %d of %d | |\n",
               product.found, product.runs);
  std::fprintf(out, "| held-out face photos whose first face came from a turned square | %d | |\n", productTurned);
  std::fprintf(out, "| held-out face photos whose upright face was no labelled face | %d | |\n", productElsewhere);
  std::fprintf(out, "| false faces, face-free photos, the analysis's square in all four turns | %d in %d photos (turns 0/1/2/3: %d/%d/%d/%d) | 0 |\n",
               falsePhotos, photos, falseByTurn[0], falseByTurn[1], falseByTurn[2], falseByTurn[3]);
  std::fprintf(out, "| search time per 512 x 512 square | mean %.1f ms, worst %.1f ms (%d runs) | |\n",
               timing.runs ? timing.total / timing.runs : 0.0, timing.worst, timing.runs);
  std::fprintf(out, "| features evaluated per window of the face search (mean, upright squares of the face-free photos) | %.2f (%ld windows) | |\n",
               cost.perWindow(), cost.windows);
  std::fprintf(out, "| windows of those squares that pass the face tree (before the eye search) | %ld | |\n",
               cost.accepted);
  if (!falseNames.empty()) {
    std::fprintf(out, "\nFace-free photos with a false face:");
    for (const std::string& n : falseNames) std::fprintf(out, " %s", n.c_str());
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "\n## Robustness sweep: share of held-out faces found with both eyes\n\n");
  std::fprintf(out, "| variant | found | share | target | faces larger than the largest window |\n|---|---|---|---|---|\n");
  for (size_t v = 0; v < sweep.size(); ++v) {
    char label[64];
    variantLabel(sweep[v], label, sizeof label);
    const bool targeted = (std::string(sweep[v].group) == "roll" && std::fabs(sweep[v].roll) <= 15.0f) ||
                          (std::string(sweep[v].group) == "scale" && sweep[v].scale >= 0.65f);
    std::fprintf(out, "| %s | %d of %d | %.1f %% | %s | %d |\n", label, shares[v].found, shares[v].runs,
                 shares[v].percent(), targeted ? "at least 90 %" : "", shares[v].tooLarge);
  }
  std::fprintf(out, "\n");
  // The standing notes on what limits the figures follow the tables.
  if (FILE* notes = std::fopen((std::string(QD_CASCADES_DIR) + "/validation-notes.md").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, notes)) > 0) std::fwrite(buf, 1, n, out);
    std::fclose(notes);
  }
  std::fclose(out);
  std::printf("found %d/%d, eye error median %.1f%% (mirror-consistent %.1f%%), analysis %d/%d, false %d/%d, %.2f features per window,"
              " %ld of %ld upright face-free windows pass the face tree\n",
              found, faces, 100.0 * median(errors), 100.0 * median(consistentErrors), product.found, product.runs, falsePhotos, photos,
              cost.perWindow(), cost.accepted, cost.windows);
  for (size_t v = 0; v < sweep.size(); ++v) {
    char label[64];
    variantLabel(sweep[v], label, sizeof label);
    std::printf("  %-20s %5.1f %%\n", label, shares[v].percent());
  }
  return 0;
}
