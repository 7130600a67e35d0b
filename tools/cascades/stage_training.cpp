/*
 * Drives a cascade's training stage by stage and writes the result to disk. Before each stage the
 * miner tops up the negatives against the model so far; trainStage then extends the model and
 * removes rejected samples from both sets. Training ends when the plan's stages are used up or too
 * few negatives can be found.
 */
#include "tools/cascades/stage_training.h"

#include <algorithm>
#include <cstdio>

#include "facekit/finder/machine_param_writer.h"

namespace cascades {

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void trainCascade(const char* name, CascadeModel* model, SampleSet* pos, const Schedule& plan,
                  const StageMiner& mine, std::mt19937* rng) {
  const auto features = allUnitPairs(model->winW * model->winH);
  SampleSet neg;
  neg.units = pos->units;
  const auto t0 = std::chrono::steady_clock::now();
  for (size_t k = 0; k < plan.maxWeak.size(); ++k) {
    // Survivors of the last stage stay in neg with their totals, so only the gap is mined: a
    // target of 5000 with 1900 left asks for 3100.
    const long need = plan.negatives - neg.size();
    const long looked = need > 0 ? mine(*model, need, uint32_t((*rng)()), &neg) : 0;
    std::fprintf(stderr, "%s: stage %zu, %ld negatives (%ld windows looked at), %ld positives\n",
                 name, k + 1, neg.size(), looked, pos->size());
    if (neg.size() < plan.minNegatives) {
      std::fprintf(stderr, "%s: negatives exhausted, cascade complete\n", name);
      break;
    }
    StageGoal goal;
    goal.minHit = plan.minHit;
    goal.maxFalse = plan.maxFalse;
    goal.maxWeak = plan.maxWeak[k];
    // Keeps the minimum from exceeding a small stage limit: maxWeak 2 gives minWeak 2.
    goal.minWeak = std::min(4, goal.maxWeak);
    trainStage(model, pos, &neg, goal, features, rng);
  }
  std::fprintf(stderr, "%s: %zu stages, %zu weak, %.0f s\n", name, model->perStage.size(),
               model->weak.size(), secondsSince(t0));
}

bool writeModel(const CascadeModel& model, const std::string& path) {
  velmora::machineParam m;
  // On failure toMachineParam has left nothing to release, so the record is deleted only on the
  // path below.
  if (toMachineParam(model, &m)) return false;
  const bool ok = velmora::writeMachineParam(&m, path.c_str()) == 0;
  velmora::deleteCascadeMachineParamInherit(&m);
  std::fprintf(stderr, "wrote %s\n", path.c_str());
  return ok;
}

}  // namespace cascades
