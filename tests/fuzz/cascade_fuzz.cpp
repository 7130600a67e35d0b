// Cascade files: any bytes through the reader; a cascade it accepts then
// runs the searches of its kind (upright and plain, rotated and mirrored
// with the square-sum scratch) over a small patterned picture, so a
// record the reader lets through can never make a search read outside its
// arrays or the picture.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "facekit/finder/cascade_search.h"
#include "facekit/finder/integral_image.h"
#include "facekit/finder/machine_param.h"
#include "facekit/finder/machine_param_reader.h"

namespace {

constexpr int kSide = 32;

struct Picture {
  std::vector<int> grey, integral, boxSums;
  Picture() : grey(kSide * kSide), integral(grey.size()), boxSums(grey.size()) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) grey[y * kSide + x] = ((x * 7) ^ (y * 13)) & 255;
    velmora::st_image img{kSide, kSide, nullptr};
    velmora::makeIntegralImage_np(grey.data(), integral.data(), &img);
  }
};

void search(velmora::machineParam* m, const Picture& picture, int rotMode, int mirror, bool scratch) {
  velmora::scanParam r{};
  velmora::machineParam* list[1] = {m};
  velmora::setMachine(&r, list, rotMode, mirror, 0);
  const int sizes[3] = {kSide, kSide / 2, kSide / 4};
  velmora::scaleParam t[3] = {};
  for (int i = 0; i < 3; ++i) t[i].winWidth = t[i].winHeight = sizes[i];
  velmora::calcScaleParams(3, t, m->winW, 0, 0.5f);
  const int region[4] = {0, 0, kSide, kSide};
  velmora::rectToLeftBottom(3, t, region, m->keyX, m->keyY, kSide, kSide);
  velmora::searchImage view{picture.integral.data(), kSide, kSide,
                            scratch ? const_cast<int*>(picture.boxSums.data()) : nullptr, nullptr};
  const int found = m->kind == velmora::kCascadeReal ? velmora::searchByCascadeReal(&view, &r, t, 3, 0)
                                                     : velmora::searchByCascadeInherit(&view, &r, t, 3, 0);
  if (found < 0 || found > velmora::kMaxCandidates) std::abort();
  if (m->kind == velmora::kCascadeDiscrete) velmora::searchByCascade(&view, &r, t, 3, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Picture picture;
  velmora::machineParam m{};
  if (velmora::readMachineParamMemory(&m, data, size, "fuzz") != velmora::kReadOk) return 0;
  if (velmora::checkMachineParam(&m)) std::abort();  // the reader hands out sound records only
  search(&m, picture, 0, 0, false);
  search(&m, picture, 1, 1, true);
  velmora::deleteCascadeMachineParamInherit(&m);
  return 0;
}
