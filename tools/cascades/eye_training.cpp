// The eye step of the trainer. Eye windows are 16 units with the eye centre
// on the key point (8, 8); side 0 is the eye at the larger x of an upright
// face, side 1 the other one, mirrored, as the finder searches it with the
// mirrored cascade. Positions are memory coordinates (y up).
#include "tools/cascades/eye_training.h"

#include <cmath>

#include "facekit/finder/pixdif_feature.h"
#include "tools/cascades/negative_mining.h"
#include "tools/cascades/parallel_for.h"
#include "tools/cascades/stage_training.h"
#include "tools/cascades/training_plan.h"

namespace cascades {

namespace {

// Roll left in the face crop, which the finder turns upright by the face
// child's angle, degrees either way.
constexpr float kEyeRollRange = 8.0f;

// An eye window around the eye at the larger x (side 0) or, mirrored, the
// other (side 1); offset (dx, dy) of the eye from the key point in eye
// distances.
void eyeWindow(const FaceRef& face, int side, float dx, float dy, std::mt19937* rng,
               WindowPatch* patch, float* s) {
  const float ed = kCropEyeDistance * uniform(rng, 0.88f, 1.12f);
  const int P = int(ed * uniform(rng, 0.45f, 1.1f));
  *s = float(P) / float(kEyeWin);
  const float k = eyeDistance(face.label) / ed;
  const float roll = faceRoll(face.label) + uniform(rng, -kEyeRollRange, kEyeRollRange) * kPi / 180.0f;
  const float keyX = (float(kEyeKey) + 0.5f) * *s;
  const float ex = side == 0 ? keyX + dx * ed : float(P) - keyX - dx * ed;
  const float ey = keyX + dy * ed;
  const float eyeX = side == 0 ? face.label.rightX : face.label.leftX;
  const float eyeY = side == 0 ? face.label.rightY : face.label.leftY;
  // Contrast and brightness only: eyes trained with blur, noise, glasses
  // and wide rolls too also found two eyes in most false face crops of
  // face-free photos.
  Jitter j = plainLight(rng);
  j.mirror = side == 1;
  renderWindow(*face.pyr, pointFrame(eyeX, eyeY, roll, k, P, ex, ey, 0.0f), P, j, patch);
}

SampleSet eyePositives(const std::vector<FaceRef>& faces, int perFace, const UnitGrid& grid,
                       uint32_t seed) {
  // Window i has its own seed and its own place in the set, whichever
  // thread makes it.
  const long n = long(faces.size()) * perFace;
  const size_t units = size_t(grid.units());
  std::vector<int> sums(size_t(n) * units);
  std::vector<float> reciprocal(static_cast<size_t>(n));
  parallelFor(n, [&](long i, int) {
    std::mt19937 rng(seed + uint32_t(i) * 2654435761u);
    WindowPatch patch;
    float s = 1.0f;
    eyeWindow(faces[size_t(i / perFace)], int(i & 1), uniform(&rng, -0.03f, 0.03f),
              uniform(&rng, -0.03f, 0.03f), &rng, &patch, &s);
    grid.sums(patch.integral.data(), patch.stride, 1, 1, s, sums.data() + size_t(i) * units);
    reciprocal[size_t(i)] = velmora::pixdifReciprocal(velmora::cal4s5n(s));
  });
  SampleSet out;
  out.units = grid.units();
  for (long i = 0; i < n; ++i) out.add(sums.data() + size_t(i) * units, reciprocal[size_t(i)], 0.0f);
  return out;
}

// An area of a face-free photo at any place and scale, so that the eyes
// also reject what a false face crop shows: a face window the face
// cascades pass on a face-free photo must not find two eyes.
void noFaceArea(const std::vector<std::unique_ptr<Pyramid>>& noFaces, std::mt19937* r, AreaScan* area) {
  const Pyramid& pyr = *noFaces[(*r)() % noFaces.size()];
  const Photo& photo = pyr.levels[0];
  const float ed = kCropEyeDistance * uniform(r, 0.88f, 1.12f);
  const int Q = int(2.8f * ed);
  const float k = float(std::min(photo.width, photo.height)) / float(Q) * uniform(r, 0.05f, 0.6f);
  WindowFrame f;
  f.centreX = uniform(r, 0.0f, float(photo.width));
  f.centreY = uniform(r, 0.0f, float(photo.height));
  f.scale = k;
  f.angle = uniform(r, -0.2f, 0.2f);
  Jitter j = plainLight(r);
  j.mirror = (*r)() & 1;
  renderWindow(pyr, f, Q, j, &area->patch);
  area->sizes.clear();
  for (int i = 0; i < 4; ++i) area->sizes.push_back(int(ed * uniform(r, 0.45f, 1.1f)));
  area->allowed = [](int, int, int) { return true; };
}

// The eye search area about a training eye, scanned as the search does,
// limited to windows whose key point is off the eye by 0.15 to 0.75 eye
// distances (brows, lids, the nose, hair).
void offEyeArea(const std::vector<FaceRef>& faces, std::mt19937* r, AreaScan* area) {
  const FaceRef& face = faces[(*r)() % faces.size()];
  const int side = int((*r)() & 1);
  const float ed = kCropEyeDistance * uniform(r, 0.88f, 1.12f);
  const int Q = int(2.8f * ed);
  const float k = eyeDistance(face.label) / ed;
  const float roll = faceRoll(face.label) + uniform(r, -kEyeRollRange, kEyeRollRange) * kPi / 180.0f;
  Jitter j = plainLight(r);
  j.mirror = side == 1;
  const float eyeX = side == 0 ? face.label.rightX : face.label.leftX;
  const float eyeY = side == 0 ? face.label.rightY : face.label.leftY;
  renderWindow(*face.pyr, pointFrame(eyeX, eyeY, roll, k, Q, 0.5f * float(Q), 0.5f * float(Q), 0.0f), Q, j,
               &area->patch);
  area->sizes.clear();
  for (int i = 0; i < 4; ++i) area->sizes.push_back(int(ed * uniform(r, 0.45f, 1.1f)));
  const float centre = 1.0f + 0.5f * float(Q);
  area->allowed = [centre, ed](int x, int y, int size) {
    const float key = (float(kEyeKey) + 0.5f) * float(size) / float(kEyeWin);
    const float dx = (float(x) + key - centre) / ed;
    const float dy = (float(y) + key - centre) / ed;
    return dx * dx + dy * dy >= 0.15f * 0.15f && std::fabs(dx) <= 0.5f && std::fabs(dy) <= 0.75f;
  };
}

}  // namespace

bool trainEyeCascade(const std::vector<FaceRef>& faces, const std::vector<std::unique_ptr<Pyramid>>& noFaces,
                     const EyeTraining& plan, const std::string& path) {
  // The eye cascade draws from its own seeds, so "eyes" alone trains the
  // same cascade as a full run; plan.seed moves them all, so recipes can be
  // compared over several runs.
  std::mt19937 eyeRng(20261226u + plan.seed * 7919u);
  const UnitGrid eyeGrid(kEyeWin, kEyeWin);
  CascadeModel eye;
  eye.winW = eye.winH = kEyeWin;
  eye.keyX = eye.keyY = kEyeKey;
  SampleSet pos = eyePositives(faces, plan.perFace, eyeGrid, 4u + plan.seed * 104729u);
  // Two in three negative areas come from face-free photos, the others
  // from about the training eyes.
  const AreaGenerator areas = [&](std::mt19937* r, AreaScan* area) {
    if ((*r)() % 3 != 0) {
      noFaceArea(noFaces, r, area);
    } else {
      offEyeArea(faces, r, area);
    }
  };
  const long negatives = plan.negatives;
  const Schedule schedule = plan.quick ? Schedule{{10, 20, 30}, 0.995f, 0.4f, negatives, negatives / 20}
                                       : Schedule{{10, 20, 30, 40, 50, 60, 80, 100, 120, 140, 160, 180, 200,
                                                   200, 200, 200, 200, 200},
                                                  0.996f, 0.35f, negatives, negatives / 20};
  trainCascade("eye", &eye, &pos, schedule,
               [&](const CascadeModel& model, long want, uint32_t seed, SampleSet* out) {
                 return mineAreas(areas, nullptr, model, eyeGrid, want, 2000000, seed, out);
               },
               &eyeRng);
  return writeModel(eye, path);
}

}  // namespace cascades
