// The whole analysis on the held-out identities (see README.md): each face
// on an analysis square as the trainer makes them, plain and rolled,
// scaled, blurred and with noise, analysed by synthParamMain with the kit's
// resources; the record's points against the labels.
//
// Usage: networks_validate <work-dir> <kit-dir> <report.md>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "facekit/analysis/replace_file.h"
#include "facekit/analysis/synth_param_main.h"
#include "tools/cascades/training_split.h"
#include "tools/networks/analysis_figures.h"
#include "tools/networks/face_samples.h"

namespace {

using namespace networks;

constexpr uint32_t kSeed = 21;

struct Figure {
  float median = 0, p90 = 0;
};

Figure figure(std::vector<float> v) {
  Figure f;
  if (v.empty()) return f;
  std::sort(v.begin(), v.end());
  f.median = v[v.size() / 2];
  f.p90 = v[std::min(v.size() - 1, size_t(0.9 * double(v.size())))];
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: networks_validate <work-dir> <kit-dir> <report.md>\n");
    return 2;
  }
  const std::string work = argv[1], kit = argv[2];
  const std::vector<LandmarkPhoto> photos = readLandmarkPhotos(work + "/points.tsv", work + "/ppm");
  const cascades::Split split = cascades::readSplit(std::string(QD_NETWORKS_DIR) + "/split.txt");
  const std::vector<TrainingFace> faces = selectFaces(photos, split);
  if (velmora::synthParamInit(kit.c_str()) != 0) return 1;
  std::string report = "# Whole analysis validation\n\n";
  char line[512];
  size_t heldFaces = 0;
  for (const TrainingFace& f : faces) heldFaces += f.held;
  std::snprintf(line, sizeof line,
                "Written by `networks_validate` (seed %u): the %zu held-out faces (tools/networks/split.txt), "
                "each on its own analysis square (eye distance a sixth of the square), analysed by "
                "`synthParamMain` with the committed resources. Errors in percent of the labelled eye "
                "distance; a face without a record (no face found, or the finder's eyes mirrored) counts "
                "as missed and is left out of the errors.\n\n",
                kSeed, heldFaces);
  report += line;
  report += "| condition | faces | found | eye centre median / 90th | eye corner median / 90th | mouth centre "
            "median / 90th | chin median / 90th |\n|---|---|---|---|---|---|---|\n";
  for (const char* condition : kValidationConditions) {
    std::vector<float> centre, corner, mouth, chin;
    size_t count = 0, found = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
      if (!faces[i].held) continue;
      std::mt19937 rng(kSeed * 7919u + uint32_t(i) + uint32_t(condition[0]) * 131u);
      Square square;
      makeSquare(*faces[i].photo, *faces[i].face, validationAugment(condition, rng), rng, &square);
      const AnalysisErrors e = analyseSquare(square);
      ++count;
      if (!e.found) continue;
      ++found;
      centre.insert(centre.end(), e.eyeCentre, e.eyeCentre + 2);
      corner.insert(corner.end(), e.eyeCorner, e.eyeCorner + 4);
      mouth.push_back(e.mouth);
      chin.push_back(e.chin);
    }
    const Figure c = figure(centre), k = figure(corner), m = figure(mouth), h = figure(chin);
    std::snprintf(line, sizeof line, "| %s | %zu | %zu | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f |\n",
                  condition, count, found, double(c.median), double(c.p90), double(k.median), double(k.p90),
                  double(m.median), double(m.p90), double(h.median), double(h.p90));
    report += line;
    std::fprintf(stderr, "%s", line);
  }
  velmora::releaseSynthParam();
  report += "\nGoals on the plain held-out faces: eye centres 4 %, mouth centre 6 %, chin 8 % (medians), 90th "
            "percentiles within twice that. The brow points are not in the record; their stage figure is in "
            "network_validation.md.\n";
  if (!velmora::replaceFileContents(argv[3], report.data(), report.size())) return 1;
  std::fputs(report.c_str(), stdout);
  return 0;
}
