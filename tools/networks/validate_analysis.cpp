// The whole analysis on the held-out identities (see README.md): each face
// on an analysis square as the trainer makes them, plain and rolled,
// scaled, blurred and with noise, analysed by synthParamMain with the kit's
// resources; the record's points against the mirror-consistent labels
// (<work-dir>/points_symmetric.tsv, see label_symmetry.h).
//
// Usage: networks_validate [--tune] <work-dir> <kit-dir> <report.md> [<dump-dir>]
// Writes the per-face errors to <work-dir>/analysis_faces.tsv; with a dump
// directory also each plain held-out square as a PNG (for analyse_photo).
// With --tune the faces measured are the tuning identities (see
// selectFaces) and the per-face errors go to <work-dir>/tuning_faces.tsv.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <lodepng.h>

#include "facekit/analysis/cal/cal_sample.h"
#include "facekit/analysis/network_grids.h"
#include "facekit/analysis/replace_file.h"
#include "facekit/analysis/synth_param_main.h"
#include "facekit/finder/test_recognition.h"
#include "tools/cascades/training_split.h"
#include "tools/networks/analysis_figures.h"
#include "tools/networks/face_samples.h"
#include "tools/networks/stage_samples.h"

namespace {

using namespace networks;

constexpr uint32_t kSeed = 21;

// How far the finder's eye points lie from the labelled eye centres, in
// percent of the labelled eye distance, and where the mouth pair's own
// search puts the mouth on the finder's frame (-1 each when the finder finds
// no face): which stage sets a bad figure.
struct StageErrors {
  float finderEye[2] = {-1, -1};
  float mouthPoint = -1;
  float mouthAcross = 0, mouthUp = 0;  // signed, along the true eye line and toward the true eye midpoint
};

// The analysis square the driver makes of the square given as a 512 x 512
// photo: its bilinear resample at whole pixels (whose fixed-point weights
// lower every level a little), so the stages here see what the analysis's
// stages see.
Square driverSquare(const Square& square) {
  const std::vector<unsigned char> rgb = squareAsPhoto(square);
  Square out;
  out.points = square.points;
  out.pixels.resize(size_t(kSquare) * kSquare);
  for (int i = 0; i < kSquare; ++i) {
    for (int j = 0; j < kSquare; ++j) {
      unsigned char p[3];
      cal_getInterpoRGB(rgb.data(), float(j), float(i), kSquare, kSquare, p);
      out.pixels[size_t(kSquare - 1 - i) * kSquare + size_t(j)] =
          0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
    }
  }
  return out;
}

StageErrors stageErrors(velmora::testRecognition* finder, velmora::NeuralNetwork3* narrow,
                        velmora::NeuralNetwork3* wide, const Square& photoSquare) {
  Square square = driverSquare(photoSquare);
  StageErrors out;
  velmora::st_image img{kSquare, kSquare, reinterpret_cast<int*>(square.pixels.data())};
  float eyes[4];
  if (finder->recognize(&img) != 0 || finder->getFaceNum(0) == 0 || finder->getEyePosi(eyes, 0, 0) != 0) return out;
  const Point t1 = firstEye(square.points), t2 = secondEye(square.points);
  const float d = std::hypot(t1.x - t2.x, t1.y - t2.y);
  const Point f1{eyes[0] / kSquare, eyes[1] / kSquare}, f2{eyes[2] / kSquare, eyes[3] / kSquare};
  out.finderEye[0] = 100.0f * std::hypot(f1.x - t1.x, f1.y - t1.y) / d;
  out.finderEye[1] = 100.0f * std::hypot(f2.x - t2.x, f2.y - t2.y) / d;
  Frame frame;
  if (!makeFrame(square, f1, f2, &frame)) return out;
  const FaceTruth truth = faceTruth(frame, square.points);
  const Point m = searchMouth(frame, narrow, wide);
  out.mouthPoint = 100.0f * std::hypot(m.x - truth.mouth.x, m.y - truth.mouth.y) / truth.eyeDistance;
  const float ux = (truth.eye1.x - truth.eye2.x) / truth.eyeDistance, uy = (truth.eye1.y - truth.eye2.y) / truth.eyeDistance;
  out.mouthAcross = 100.0f * ((m.x - truth.mouth.x) * ux + (m.y - truth.mouth.y) * uy) / truth.eyeDistance;
  out.mouthUp = 100.0f * (-(m.x - truth.mouth.x) * uy + (m.y - truth.mouth.y) * ux) / truth.eyeDistance;
  return out;
}

// The square as the analysis is given it, as a PNG photo (rows from the top).
void writeSquarePng(const std::string& path, const Square& square) {
  const std::vector<unsigned char> rgb = squareAsPhoto(square);
  if (lodepng_encode24_file(path.c_str(), rgb.data(), kSquare, kSquare) != 0) {
    std::fprintf(stderr, "networks_validate: cannot write %s\n", path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool tune = argc > 1 && std::string(argv[1]) == "--tune";
  if (tune) {
    --argc;
    ++argv;
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: networks_validate [--tune] <work-dir> <kit-dir> <report.md> [<dump-dir>]\n");
    return 2;
  }
  const std::string work = argv[1], kit = argv[2];
  const std::vector<LandmarkPhoto> photos = readLandmarkPhotos(work + "/points_symmetric.tsv", work + "/ppm");
  const cascades::Split split = cascades::readSplit(std::string(QD_NETWORKS_DIR) + "/split.txt");
  const std::vector<TrainingFace> faces = selectFaces(photos, split, tune ? Measure::tuning : Measure::heldOut);
  if (velmora::synthParamInit(kit.c_str()) != 0) return 1;
  velmora::testRecognition finder;
  if (finder.init(0, 0, kit.c_str()) != 0) return 1;
  velmora::NeuralNetwork3 narrow, wide;
  narrow.Initialize(velmora::kMouthGridInputs, 4, 1);
  wide.Initialize(velmora::kMouthGridInputs, 4, 1);
  narrow.LoadWeightsi((kit + "/mmode32_bin").c_str());
  wide.LoadWeightsi((kit + "/mmode33_bin").c_str());
  // Per face: the finder's eye errors beside the record's, for finding which
  // stage sets a bad figure (tools/work, not committed).
  std::string perFace = "condition\tface\tphoto\tfinder eye 1\tfinder eye 2\tmouth pair\teye centre 1\teye centre 2\tmouth\tchin\tmouth across\tmouth up\tchin up\tpair across\tpair up\tcorners across\tcorners up\tmouth lip mean\telsewhere\n";
  std::string report = "# Whole analysis validation\n\n";
  char line[2048];
  size_t heldFaces = 0;
  for (const TrainingFace& f : faces) heldFaces += f.held;
  std::snprintf(line, sizeof line,
                "Written by `networks_validate` (seed %u): the %zu held-out faces (tools/networks/split.txt), "
                "each on its own analysis square (eye distance a sixth of the square), analysed by "
                "`synthParamMain` with the committed resources, against mirror-consistent labels (each "
                "face's 68 points averaged with those the labeller finds on the photo's mirror image). "
                "Errors in percent of the labelled eye distance; a face without a record (no face found, or the finder's eyes mirrored) counts "
                "as missed and is left out of the errors, and so does a record found on another face: its eye "
                "midpoint nearer another labelled face of the photo than the face measured, or more than one "
                "labelled eye distance from it (listed below the table). The mouth centre is the record's "
                "mouth point, the middle of its mouth line between the line's ends, against the same point of "
                "the labelled inner-lip line (the middle between the inner lip corners 60 and 64, at the "
                "line's height halfway between the upper and the lower inner lip); beside it the same record "
                "point against the mean of the inner-lip points 60-67, the point the mouth networks learn.\n\n",
                kSeed, heldFaces);
  report += line;
  report += "| condition | faces | found | on another face | eye centre median / 90th | eye corner median / 90th | "
            "mouth centre median / 90th | mouth, inner-lip mean | chin median / 90th |\n"
            "|---|---|---|---|---|---|---|---|---|\n";
  std::string elsewhereList;
  for (const char* condition : kValidationConditions) {
    std::vector<float> centre, corner, mouth, lipMean, chin;
    size_t count = 0, found = 0, elsewhere = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
      if (!faces[i].held) continue;
      std::mt19937 rng(kSeed * 7919u + uint32_t(i) + uint32_t(condition[0]) * 131u);
      Square square;
      const Augment augment = validationAugment(condition, rng);
      makeSquare(*faces[i].photo, *faces[i].face, augment, rng, &square);
      std::vector<Landmarks> others;
      for (const Landmarks& l : faces[i].photo->faces) {
        if (&l != faces[i].face) others.push_back(toSquareUnits(*faces[i].face, augment, l));
      }
      if (argc == 5 && std::string(condition) == "plain") {
        writeSquarePng(std::string(argv[4]) + "/" + std::to_string(i) + ".png", square);
      }
      const StageErrors st = stageErrors(&finder, &narrow, &wide, square);
      const AnalysisErrors e = analyseSquare(square, others);
      std::snprintf(line, sizeof line, "%s\t%zu\t%s\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%d\n", condition, i,
                    faces[i].photo->photo.stem.c_str(), double(st.finderEye[0]), double(st.finderEye[1]),
                    double(st.mouthPoint),
                    e.found ? double(e.eyeCentre[0]) : -1.0, e.found ? double(e.eyeCentre[1]) : -1.0,
                    e.found ? double(e.mouth) : -1.0, e.found ? double(e.chin) : -1.0, double(e.mouthAcross),
                    double(e.mouthUp), double(e.chinUp), double(st.mouthAcross), double(st.mouthUp),
                    double(e.cornersAcross), double(e.cornersUp), e.found ? double(e.mouthLipMean) : -1.0,
                    int(e.elsewhere));
      perFace += line;
      ++count;
      if (!e.found) continue;
      ++found;
      if (e.elsewhere) {
        ++elsewhere;
        std::snprintf(line, sizeof line, "%s%s %s (face %zu)", elsewhereList.empty() ? "" : ", ", condition,
                      faces[i].photo->photo.stem.c_str(), i);
        elsewhereList += line;
        continue;
      }
      centre.insert(centre.end(), e.eyeCentre, e.eyeCentre + 2);
      corner.insert(corner.end(), e.eyeCorner, e.eyeCorner + 4);
      mouth.push_back(e.mouth);
      lipMean.push_back(e.mouthLipMean);
      chin.push_back(e.chin);
    }
    const Percentiles c = percentiles(centre), k = percentiles(corner), m = percentiles(mouth),
                      lm = percentiles(lipMean), h = percentiles(chin);
    std::snprintf(line, sizeof line,
                  "| %s | %zu | %zu | %zu | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f |\n",
                  condition, count, found - elsewhere, elsewhere, double(c.median), double(c.p90), double(k.median),
                  double(k.p90), double(m.median), double(m.p90), double(lm.median), double(lm.p90), double(h.median),
                  double(h.p90));
    report += line;
    std::fprintf(stderr, "%s", line);
  }
  velmora::releaseSynthParam();
  narrow.CleanUp();
  wide.CleanUp();
  const std::string facesPath = work + (tune ? "/tuning_faces.tsv" : "/analysis_faces.tsv");
  if (!velmora::replaceFileContents(facesPath.c_str(), perFace.data(), perFace.size())) return 1;
  report += "\nFound on another face: " + (elsewhereList.empty() ? std::string("none") : elsewhereList) + ".\n";
  report += "\nGoals on the plain held-out faces: eye centres 4 %, mouth centre 6 %, chin 8 % (medians), 90th "
            "percentiles within twice that. The brow points are not in the record; their stage figure is in "
            "network_validation.md.\n";
  std::ifstream notes(std::string(QD_NETWORKS_DIR) + "/validation-notes.md");
  report.append(std::istreambuf_iterator<char>(notes), std::istreambuf_iterator<char>());
  if (!velmora::replaceFileContents(argv[3], report.data(), report.size())) return 1;
  std::fputs(report.c_str(), stdout);
  return 0;
}
