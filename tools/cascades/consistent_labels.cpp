// Mirror-consistent labels from the networks' points table (see
// consistent_labels.h). Labels are memory coordinates (y up); the table's
// points are pixels with rows from the top.
#include "tools/cascades/consistent_labels.h"

#include <cmath>
#include <map>

#include "tools/networks/points_table.h"
#include "tools/cascades/window_sampler.h"

namespace cascades {

namespace {

// A label's largest eye offset from another's, in the other's eye distances.
float eyeOffset(const FaceLabel& a, const FaceLabel& b) {
  const float ed = eyeDistance(b);
  return std::max(std::hypot(a.rightX - b.rightX, a.rightY - b.rightY),
                  std::hypot(a.leftX - b.leftX, a.leftY - b.leftY)) / ed;
}

}  // namespace

int addConsistentLabels(const std::string& table, std::vector<LabelledPhoto>* photos) {
  std::map<std::string, std::vector<networks::Landmarks>> byStem;
  for (const networks::LabelledFace& f : networks::readPointsTable(table)) byStem[f.stem].push_back(f.points);
  int given = 0;
  for (LabelledPhoto& p : *photos) {
    p.consistent.clear();
    const auto points = byStem.find(p.photo.stem);
    if (points == byStem.end() || points->second.size() != p.faces.size()) continue;
    const float flip = float(p.photo.height - 1);
    std::vector<FaceLabel> labels;
    for (size_t i = 0; i < p.faces.size(); ++i) {
      const networks::Landmarks& l = points->second[i];
      const networks::Point r = networks::firstEye(l), e = networks::secondEye(l), m = networks::mouthCentre(l);
      const FaceLabel c{r.x, flip - r.y, e.x, flip - e.y, m.x, flip - m.y};
      if (eyeOffset(c, p.faces[i]) > 0.15f) break;
      labels.push_back(c);
    }
    if (labels.size() != p.faces.size()) continue;
    p.consistent = std::move(labels);
    given += int(p.faces.size());
  }
  return given;
}

}  // namespace cascades
