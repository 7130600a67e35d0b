// Trains the finder's four cascades from the labelled photos and writes
// them with the finder's writer.
//
// Usage: cascade_train <work-dir> <out-dir> [quick|eyes|faces] [tune] [unraised] [drawn] [neighbours]
//        [mirrored] [eye-seed=<n>] [threads=<n>]
// (quick: a small set for trying changes; eyes: the eye cascade only;
// faces: the three face cascades only; tune: the face steps leave out the
// tuning part of the training side (faces and face-free photos) and the
// children's raise, for cascade_curve tune to choose the raise on; with
// eyes, tune leaves out the eye tuning identities of training_split.h;
// unraised: without the children's raise; drawn: drawn face-free pictures
// among the face negatives; neighbours: the children's late stages filled
// up with the neighbours of the pool's live windows; mirrored: the
// 20-degree child's positives and negatives also as the tree reads it
// mirrored for -20 degrees; the committed files were trained without these
// three; threads: 1 to 5, the default 5, the files the same on any)
// <work-dir> holds faces.tsv, ppm/ (labelled copies) and ppm-nofaces/
// (face-free copies); tools/cascades/split.txt names what is held out.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "facekit/finder/pixdif_feature.h"
#include "tools/cascades/eye_training.h"
#include "tools/cascades/negative_mining.h"
#include "tools/cascades/parallel_for.h"
#include "tools/cascades/real_boost.h"
#include "tools/cascades/stage_training.h"
#include "tools/cascades/synthetic_negatives.h"
#include "tools/cascades/training_photos.h"
#include "tools/cascades/training_plan.h"
#include "tools/cascades/training_split.h"
#include "tools/cascades/window_sampler.h"

using namespace cascades;

namespace {

// Roll augmentation, degrees either way: the upright child covers -15..+15,
// the 20-degree child 10..30 (the finder's children are 20 degrees apart).
constexpr float kUprightRollRange = 15.0f;
constexpr float kTurnedRollRange = 10.0f;

// Light, and for some windows blur of a radius up to P / 30 and noise of
// sigma 3 to 15, as phone photos show them.
Jitter lightJitter(std::mt19937* rng, int P) {
  Jitter j = plainLight(rng);
  if ((*rng)() % 4 == 0) j.blur = std::max(1, int(uniform(rng, 0.0f, float(P) / 30.0f)));
  if ((*rng)() % 3 == 0) {
    j.noise = uniform(rng, 3.0f, 15.0f);
    j.noiseSeed = (*rng)();
  }
  return j;
}

// Glasses over one in six windows: rims about the given eye centres (patch
// pixels), of radius 0.3 eye distances, dark, with lenses up to half dark.
void maybeGlasses(std::mt19937* rng, int rims, const float* x, const float* y, float ed, Jitter* j) {
  if ((*rng)() % 6 != 0) return;
  j->rims = rims;
  for (int r = 0; r < rims; ++r) {
    j->rimX[r] = x[r];
    j->rimY[r] = y[r];
  }
  j->rimRadius = 0.3f * ed * uniform(rng, 0.85f, 1.15f);
  j->rimWidth = std::max(1.0f, 0.06f * ed * uniform(rng, 0.5f, 1.5f));
  j->rimGrey = uniform(rng, 5.0f, 70.0f);
  j->lensGain = (*rng)() % 2 ? 1.0f : uniform(rng, 0.5f, 1.0f);
}

// True when the frame's window, turned or not, stays inside the photo but
// for a twentieth of its side.
bool insidePhoto(const WindowFrame& f, int P, int width, int height) {
  const float reach = 0.45f * float(P) * f.scale;
  return f.centreX - reach >= -0.5f && f.centreY - reach >= -0.5f &&
         f.centreX + reach <= float(width) - 0.5f && f.centreY + reach <= float(height) - 0.5f;
}

// A face window: the upright face frame turned by angle (radians), with
// jitter of position, size and roll (up to rollRange degrees either way).
// Half of them show the face mirrored: with readMirrored their pixels are
// left as they are, turned by -angle, for the caller to read mirrored
// (*mirrored is set), as the finder reads its -20 degree child.
bool faceWindow(const FaceRef& face, float angle, float rollRange, bool readMirrored, std::mt19937* rng,
                WindowPatch* patch, float* s, bool* mirrored) {
  const int P = int(std::exp(uniform(rng, std::log(20.0f), std::log(110.0f))));
  const float span = kEyeSpan * uniform(rng, 0.9f, 1.1f);
  const float k = eyeDistance(face.label) / (span * float(P));
  const float midX = 0.5f * (face.label.rightX + face.label.leftX);
  const float midY = 0.5f * (face.label.rightY + face.label.leftY);
  const float ex = 0.5f * float(P) + uniform(rng, -0.04f, 0.04f) * float(P);
  const float ey = kEyeRow * float(P) + uniform(rng, -0.04f, 0.04f) * float(P);
  const float roll = faceRoll(face.label) + uniform(rng, -rollRange, rollRange) * kPi / 180.0f;
  const WindowFrame f = pointFrame(midX, midY, roll, k, P, ex, ey, angle);
  if (!insidePhoto(f, P, face.width, face.height)) return false;
  Jitter j = lightJitter(rng, P);
  j.mirror = (*rng)() & 1;
  if (angle == 0.0f) {
    // The eyes in the patch (the window sits at (1, 1)), mirrored or not.
    const float half = 0.5f * span * float(P);
    const float x[2] = {1.0f + ex + half, 1.0f + ex - half};
    const float y[2] = {1.0f + ey, 1.0f + ey};
    maybeGlasses(rng, 2, x, y, span * float(P), &j);
  }
  // A mirrored window shows the face turned the other way: draw it turned
  // by -angle so that the mirror brings it to angle.
  const WindowFrame g = j.mirror ? pointFrame(midX, midY, roll, k, P, float(P) - ex, ey, -angle) : f;
  *mirrored = readMirrored && j.mirror;
  if (*mirrored) j.mirror = false;
  renderWindow(*face.pyr, g, P, j, patch);
  *s = float(P) / float(kFaceWin);
  return true;
}

// Positives of a face cascade: perFace windows of every face at each of
// the angles, rolled up to rollRange degrees either way, kept when the
// parent (if any) accepts them; with readMirrored half of them are faces
// at -angle read mirrored (faceWindow).
SampleSet facePositives(const std::vector<FaceRef>& faces, const std::vector<float>& angles,
                        const std::vector<float>& rollRange, int perFace,
                        const velmora::machineParam* parent, const UnitGrid& grid, uint32_t seed,
                        bool readMirrored = false) {
  // Window i has its own seed and its own place in the set, whichever
  // thread makes it.
  struct Made {
    bool kept = false;
    float total = 0.0f;
    float reciprocal = 0.0f;
    std::vector<int> sums;
  };
  SampleSet out;
  out.units = grid.units();
  const CascadeModel none;
  std::vector<std::unique_ptr<WindowJudge>> judges(kTrainThreads);
  orderedParallelFor<Made>(
      long(faces.size()) * perFace,
      [&](long i, int t) {
        Made made;
        if (!judges[size_t(t)]) judges[size_t(t)] = std::make_unique<WindowJudge>(parent, none);
        std::mt19937 rng(seed + uint32_t(i) * 2654435761u);
        const FaceRef& face = faces[size_t(i / perFace)];
        const size_t a = size_t(i % perFace) % angles.size();
        WindowPatch patch;
        float s = 1.0f;
        bool mirrored = false;
        for (int tries = 0; tries < 4; ++tries) {
          if (!faceWindow(face, angles[a], rollRange[a], readMirrored, &rng, &patch, &s, &mirrored)) {
            continue;
          }
          judges[size_t(t)]->prepare(s, 0);
          if (!judges[size_t(t)]->accepts(patch.integral.data(), patch.stride, 1, 1, s, &made.total)) break;
          made.sums.resize(size_t(grid.units()));
          grid.sums(patch.integral.data(), patch.stride, 1, 1, s, made.sums.data(), mirrored);
          made.reciprocal = velmora::pixdifReciprocal(velmora::cal4s5n(s));
          made.kept = true;
          break;
        }
        return made;
      },
      [&](long, const Made& made) {
        if (made.kept) out.add(made.sums.data(), made.reciprocal, made.total);
        return true;
      });
  return out;
}

// Turned copies of each face-free photo among the face cascades' scan
// images, and resampled analysis squares per turn beside the exact one.
constexpr int kTurnedScans = 4;
constexpr int kJitteredSquares = 1;

// Drawn face-free pictures added to the face cascades' negatives by the
// "drawn" option (an equal share of each kind), each scanned as the
// analysis hands it to the finder and turned between the quarter turns.
constexpr int kSyntheticNegatives = 300;
constexpr int kSyntheticTurnedScans = 2;

// The scan images of the drawn pictures, in the order of their index (the
// same for any number of threads).
// The drawn picture of the given index (its own seed, sides 480 to 900, the
// kinds in turn); false when it cannot be drawn.
bool drawnPicture(long index, std::mt19937* rng, Photo* out) {
  rng->seed(20261227u + uint32_t(index));
  const int w = std::uniform_int_distribution<int>(480, 900)(*rng);
  const int h = std::uniform_int_distribution<int>(480, 900)(*rng);
  return drawSyntheticNegative(SyntheticKind(index % kSyntheticKinds), w, h, QD_TRAIN_FONT, rng, out);
}

bool addSyntheticScanImages(int count, std::vector<ScanImage>* scans) {
  std::vector<std::vector<ScanImage>> made(static_cast<size_t>(count));
  std::atomic<bool> ok{true};
  parallelFor(count, [&](long i, int) {
    std::mt19937 rng;
    Photo photo;
    if (!drawnPicture(i, &rng, &photo)) {
      ok = false;
      return;
    }
    addAnalysisScanImages(photo, kJitteredSquares, &rng, &made[size_t(i)]);
    const Pyramid pyr(photo);
    for (int t = 0; t < kSyntheticTurnedScans; ++t) {
      const float angle = (uniform(&rng, 10.0f, 80.0f) + 90.0f * float(rng() % 4)) * kPi / 180.0f;
      addTurnedScanImage(pyr, kSearchShortSide, angle, plainLight(&rng), &made[size_t(i)]);
    }
  });
  for (std::vector<ScanImage>& m : made) {
    for (ScanImage& s : m) scans->push_back(std::move(s));
  }
  return ok;
}

// Writes the first picture of each kind of drawn negatives, as the trainer
// draws them, into dir as PPM files for a look.
bool writeSyntheticSamples(const std::string& dir) {
  for (int i = 0; i < 2 * kSyntheticKinds; ++i) {
    std::mt19937 rng;
    Photo p;
    if (!drawnPicture(i, &rng, &p)) return false;
    const std::string path = dir + "/drawn" + std::to_string(i) + ".ppm";
    if (!writePpmRegion(path, p.pixels.data(), p.width, 0, 0, p.width, p.height)) return false;
  }
  return true;
}

// The option "<name><n>" (e.g. "eye-seed=" for "eye-seed=3"): *value := n
// when given, unchanged otherwise. False, with a message, for a malformed
// number or one outside lo .. hi.
bool numberOption(int argc, char** argv, const char* name, unsigned long lo, unsigned long hi,
                  unsigned long* value) {
  const size_t length = std::strlen(name);
  for (int a = 3; a < argc; ++a) {
    if (std::strncmp(argv[a], name, length) != 0) continue;
    char* end = nullptr;
    const unsigned long n = std::strtoul(argv[a] + length, &end, 10);
    if (end == argv[a] + length || *end != '\0' || n < lo || n > hi) {
      std::fprintf(stderr, "cascade_train: bad %s (%s<n>, n from %lu to %lu)\n", argv[a], name, lo, hi);
      return false;
    }
    *value = n;
  }
  return true;
}

// Added to the last stage threshold of both face children once they are
// trained, which most of the remaining false windows fail (cascade_curve
// shows the trade-off). cascade_curve's tune rule picks it on the tuning
// part a "tune" run left out: at 10, 5 of 84 faces missed and 3 of 117
// face-free photos with a false face (none: 4 and 22; 11: 8 and 2).
constexpr float kChildLastStageRaise = 10.0f;

// Windows a mining pool may hold (12 bytes each).
constexpr long kPoolWindows = 60000000;

// With the neighbours option the late stages' negatives are filled up from
// the neighbours of the pool's live windows (WindowPool::addNeighbours), at
// most this many tries each, while at least kMinNeighbourSources are live:
// the last stages then see about twice the hard windows the scans still give.
constexpr int kMaxNeighbourTries = 200;
constexpr long kMinNeighbourSources = 40;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cascade_train <work-dir> <out-dir> [quick|eyes|faces|drawn-samples] [tune] [unraised] "
                         "[drawn] [neighbours] [mirrored] [eye-seed=<n>] [threads=<n>]\n");
    return 2;
  }
  const std::string work = argv[1];
  const std::string outDir = argv[2];
  bool quick = false;
  bool eyesOnly = false;
  bool facesOnly = false;
  bool tuning = false;
  bool unraised = false;
  bool drawn = false;
  bool mirroredChild = false;
  bool neighbours = false;
  for (int a = 3; a < argc; ++a) {
    neighbours = neighbours || std::strcmp(argv[a], "neighbours") == 0;
    drawn = drawn || std::strcmp(argv[a], "drawn") == 0;
    mirroredChild = mirroredChild || std::strcmp(argv[a], "mirrored") == 0;
    quick = quick || std::strcmp(argv[a], "quick") == 0;
    eyesOnly = eyesOnly || std::strcmp(argv[a], "eyes") == 0;
    facesOnly = facesOnly || std::strcmp(argv[a], "faces") == 0;
    tuning = tuning || std::strcmp(argv[a], "tune") == 0;
    unraised = unraised || tuning || std::strcmp(argv[a], "unraised") == 0;
  }
  if (argc > 3 && std::strcmp(argv[3], "drawn-samples") == 0) return writeSyntheticSamples(outDir) ? 0 : 1;
  // eye-seed=<n>: the eye step's seeds, so that eye recipes can be compared
  // over several runs. threads=<n>: fewer threads than kTrainThreads, which
  // give the same files.
  unsigned long eyeSeed = 0;
  unsigned long threads = kTrainThreads;
  if (!numberOption(argc, argv, "eye-seed=", 0, 1000000, &eyeSeed) ||
      !numberOption(argc, argv, "threads=", 1, kTrainThreads, &threads)) {
    return 2;
  }
  setTrainThreads(int(threads));
  const auto t0 = std::chrono::steady_clock::now();
  const Split split = readSplit(std::string(QD_CASCADES_DIR) + "/split.txt");

  std::vector<LabelledPhoto> photos = readFacePhotos(work, split, Side::kTraining, tuning);
  std::vector<std::unique_ptr<Pyramid>> pyramids;
  std::vector<FaceRef> faces;
  for (LabelledPhoto& p : photos) {
    pyramids.push_back(std::make_unique<Pyramid>(p.photo));
    for (const FaceLabel& l : p.faces) {
      faces.push_back({pyramids.back().get(), l, p.photo.width, p.photo.height});
    }
  }
  std::vector<ScanImage> scans;
  std::vector<std::unique_ptr<Pyramid>> noFacePyramids;
  int nofaces = 0;
  forEachNoFacePhoto(work, split, Side::kTraining, tuning, [&](const std::string& stem, Photo& photo) {
    noFacePyramids.push_back(std::make_unique<Pyramid>(photo));
    ++nofaces;
    // The face cascades' scan images (the eyes alone need none): the extra
    // manifests' many pictures at one size, the others at six.
    if (eyesOnly) return;
    if (stem.rfind("x_", 0) == 0) {
      addScanImages(photo, {200}, &scans);
    } else {
      addScanImages(photo, {160, 200, 260, 340, 440, 560}, &scans);
    }
    // As the analysis hands them to the finder, and at other scales and
    // phases of its resampling.
    std::mt19937 partRng(20261228u + uint32_t(nofaces - 1));
    addAnalysisScanImages(photo, kJitteredSquares, &partRng, &scans);
    // And turned between the quarter turns, with other light: photos come
    // rolled, and the children must not learn the few views above by heart.
    std::mt19937 turnRng(20261226u + uint32_t(nofaces - 1));
    for (int t = 0; t < kTurnedScans; ++t) {
      const float angle = (uniform(&turnRng, 10.0f, 80.0f) + 90.0f * float(turnRng() % 4)) * kPi / 180.0f;
      Jitter j = plainLight(&turnRng);
      j.mirror = turnRng() & 1;
      addTurnedScanImage(*noFacePyramids.back(), stem.rfind("x_", 0) == 0 ? 200 : 340, angle, j, &scans);
    }
  });
  const int synthetic = eyesOnly || !drawn ? 0 : (quick ? kSyntheticKinds * 4 : kSyntheticNegatives);
  if (!addSyntheticScanImages(synthetic, &scans)) return 1;
  std::fprintf(stderr, "training on %zu faces, %d face-free photos and %d drawn ones (%zu scan images)%s, %d threads\n",
               faces.size(), nofaces, synthetic, scans.size(), tuning ? ", the tuning part left out" : "",
               trainThreads());

  std::mt19937 rng(20261226u);
  const int perFace = quick ? 12 : 40;
  const long negatives = quick ? 4000 : 10000;
  const UnitGrid faceGrid(kFaceWin, kFaceWin);
  const float deg20 = 20.0f * kPi / 180.0f;

  auto faceModel = [] {
    CascadeModel m;
    m.winW = m.winH = kFaceWin;
    m.keyX = kFaceKeyX;
    m.keyY = kFaceKeyY;
    return m;
  };
  auto scanMiner = [&](const velmora::machineParam* parent) {
    return [&, parent](const CascadeModel& model, long want, uint32_t seed, SampleSet* out) {
      return mineScans(scans, parent, model, faceGrid, want, seed, out);
    };
  };

  bool ok = true;
  if (!eyesOnly) {
    // The tree parent accepts faces of all three angles.
    CascadeModel parent = faceModel();
    {
      SampleSet pos = facePositives(faces, {0.0f, deg20, -deg20}, {kUprightRollRange, kTurnedRollRange, kTurnedRollRange},
                                    perFace, nullptr, faceGrid, 1);
      const Schedule plan{{8, 16, 24}, 0.998f, 0.5f, negatives, negatives / 20};
      trainCascade("parent", &parent, &pos, plan, scanMiner(nullptr), &rng);
    }
    ok = writeModel(parent, outDir + "/pbface020machineparam");
    velmora::machineParam parentRecord;
    if (toMachineParam(parent, &parentRecord)) {
      std::fprintf(stderr, "parent cascade not usable\n");
      return 1;
    }
    // The children are trained on the parent's pool of accepted windows until
    // hardly any of its windows pass: a face-free photo in four turns shows
    // the search close to a million windows.
    const Schedule childPlan = quick ? Schedule{{12, 20, 30, 40}, 0.995f, 0.4f, negatives, negatives / 20}
                                     : Schedule{{12, 20, 30, 40, 50, 60, 80, 100, 120, 140, 160,
                                                 180, 200, 200, 200, 200, 200, 200, 200, 200, 200,
                                                 200, 200, 200},
                                                0.997f, 0.35f, negatives, 40};
    // Early stages mine by scanning until the windows the cascade still
    // accepts would fit a pool (kPoolWindows); from then on each stage draws
    // from the pool, filtered by the stages so far.
    const long allWindows = scanWindowCount(scans, faceGrid);
    // The 20-degree child's miner judges every window also as the mirrored
    // child (alsoMirrored, negative_mining.h).
    auto poolMiner = [&](std::unique_ptr<WindowPool>* pool, double* rate, bool alsoMirrored) {
      return [&, pool, rate, alsoMirrored](const CascadeModel& model, long want, uint32_t seed, SampleSet* out) {
        if (!*pool && *rate * double(allWindows) < double(kPoolWindows)) {
          const auto t1 = std::chrono::steady_clock::now();
          auto made = std::make_unique<WindowPool>(scans, &parentRecord, model, faceGrid, kPoolWindows, alsoMirrored);
          std::fprintf(stderr, "  pool of %ld windows from %ld, %.0f s\n", made->size(), made->scanned(),
                       secondsSince(t1));
          if (made->valid()) *pool = std::move(made);
        }
        if (!*pool) {
          const long looked = mineScans(scans, &parentRecord, model, faceGrid, want, seed, out, alsoMirrored);
          *rate = double(want) / double(std::max(1L, looked));
          return looked;
        }
        const long target = out->size() + want;
        (*pool)->filter(model);
        (*pool)->sample(target, seed, out);
        const long alive = (*pool)->size();
        std::fprintf(stderr, "  pool: %ld windows still accepted\n", alive);
        // Once the pool cannot fill a stage, its live windows' neighbours do,
        // while enough of them are left to go on at all.
        if (neighbours && alive < target && alive >= kMinNeighbourSources) {
          const long need = target - alive;
          const int tries = int(std::clamp<long>(3 * need / alive, 8, kMaxNeighbourTries));
          const long looked = (*pool)->addNeighbours(&parentRecord, model, need, tries, seed, out);
          std::fprintf(stderr, "  neighbours: %ld of %ld looked at\n", out->size() - alive, looked);
        }
        return alive;
      };
    };
    // The full children only: a quick set's few stages would pass nothing.
    auto raiseLastStage = [quick, unraised](CascadeModel* child) {
      if (!quick && !unraised && !child->stageThr.empty()) child->stageThr.back() += kChildLastStageRaise;
    };
    CascadeModel child0 = faceModel();
    {
      SampleSet pos = facePositives(faces, {0.0f}, {kUprightRollRange}, perFace, &parentRecord, faceGrid, 2);
      std::unique_ptr<WindowPool> pool;
      double rate = 1.0;
      trainCascade("child 0", &child0, &pos, childPlan, poolMiner(&pool, &rate, false), &rng);
    }
    raiseLastStage(&child0);
    ok = ok && writeModel(child0, outDir + "/pbface0machineparam");
    CascadeModel child20 = faceModel();
    {
      SampleSet pos =
          facePositives(faces, {deg20}, {kTurnedRollRange}, perFace, &parentRecord, faceGrid, 3, mirroredChild);
      std::unique_ptr<WindowPool> pool;
      double rate = 1.0;
      trainCascade("child 20", &child20, &pos, childPlan, poolMiner(&pool, &rate, mirroredChild), &rng);
    }
    raiseLastStage(&child20);
    ok = ok && writeModel(child20, outDir + "/pbface20machineparam");
    velmora::deleteCascadeMachineParamInherit(&parentRecord);
  }
  if (facesOnly) {
    std::fprintf(stderr, "training took %.0f s\n", secondsSince(t0));
    return ok ? 0 : 1;
  }

  EyeTraining eyePlan;
  eyePlan.perFace = perFace;
  eyePlan.negatives = negatives;
  eyePlan.quick = quick;
  eyePlan.seed = uint32_t(eyeSeed);
  ok = ok && trainEyeCascade(faces, noFacePyramids, eyePlan, outDir + "/pbeyemachineparam");
  std::fprintf(stderr, "training took %.0f s\n", secondsSince(t0));
  return ok ? 0 : 1;
}
