// cascade_dump FILE: prints a cascade file ("pbface0machineparam" and the
// others) as text: the header, each stage with its thresholds, and each weak
// classifier with its corner points and its vote or table row.
// Exit status: 0 printed, 1 the file cannot be opened, 2 it was refused.
#include <cstdio>

#include "facekit/finder/machine_param_reader.h"

namespace {

void printStage(const velmora::machineParam& m, int k, int firstWeak) {
  std::printf("stage %d: weak %d..%d threshold %g prevThr %g", k, firstWeak,
              firstWeak + m.weakPerStage[k] - 1, double(m.stageThr[k]), double(m.prevThr[k]));
  if (m.kind == velmora::kCascadeDiscrete) std::printf(" prevWeight %g", double(m.prevWeight[k]));
  std::printf("\n");
}

void printWeak(const velmora::machineParam& m, int j) {
  const int* c = m.coord + j * m.nCoord;
  std::printf("  weak %d: (%d, %d) - (%d, %d)", j, c[0], c[1], c[2], c[3]);
  if (m.kind == velmora::kCascadeDiscrete) {
    std::printf(" alpha %g thr %g polarity %d\n", double(m.alpha[j]), double(m.thr[j]), m.polarity[j]);
    return;
  }
  std::printf(" table");
  for (int b = 0; b < m.nbins; ++b) std::printf(" %g", double(m.table[j * m.nbins + b]));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cascade_dump FILE\n");
    return 2;
  }
  velmora::machineParam m{};
  const int result = velmora::readMachineParamInherit(&m, argv[1], nullptr);
  if (result != velmora::kReadOk) return result;
  std::printf("kind %d (%s)\n", m.kind, m.kind == velmora::kCascadeDiscrete ? "discrete" : "real");
  if (m.kind == velmora::kCascadeReal) {
    std::printf("bins %d range %d shift %u\n", m.nbins, m.range, m.shift);
  }
  std::printf("window %d x %d key (%d, %d)\n", m.winW, m.winH, m.keyX, m.keyY);
  std::printf("stages %d weak %d parentThr %g", m.nStages, m.nWeak, double(m.parentThr));
  if (m.kind == velmora::kCascadeDiscrete) std::printf(" parentWeight %g", double(m.parentWeight));
  std::printf("\n");
  int j = 0;
  for (int k = 0; k < m.nStages; ++k) {
    printStage(m, k, j);
    for (int end = j + m.weakPerStage[k]; j < end; ++j) printWeak(m, j);
  }
  for (; j < m.nWeak; ++j) printWeak(m, j);  // past the last stage: never evaluated
  velmora::deleteCascadeMachineParamInherit(&m);
  return 0;
}
