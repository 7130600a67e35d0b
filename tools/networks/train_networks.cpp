// The trainer of the analysis's networks and the writer of their validation
// report (see README.md).
//
// Usage: networks_train <work-dir> <kit-dir> [quick] [tune] [mouth-first] [chin-rounds=N] [chin-most=K] [chin-centred]
//        [eye-jitter=S] [eye-jitter-tail=P,S] [eye-jitter-tail-mouth]
// (tune: trained without the tuning identities and measured on them, see
// selectFaces; mouth-first, the chin and the eye-jitter options: see Options). Reads <work-dir>/points.tsv and <work-dir>/ppm/, the split in
// tools/networks/split.txt and the finder's cascades in <kit-dir>; writes the
// weight files into <kit-dir> and the report <kit-dir>/network_validation.md.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "facekit/analysis/head_resources.h"
#include "facekit/analysis/network_weights.h"
#include "facekit/analysis/replace_file.h"
#include "facekit/analysis/side_candidate_table.h"
#include "facekit/finder/test_recognition.h"
#include "tools/cascades/training_split.h"
#include "tools/networks/analysis_figures.h"
#include "tools/networks/eye_jitter.h"
#include "tools/networks/face_samples.h"
#include "facekit/analysis/network_grids.h"
#include "tools/networks/parallel.h"
#include "tools/networks/part_samples.h"
#include "tools/networks/region_samples.h"
#include "tools/networks/head_samples.h"
#include "tools/networks/head_tables.h"
#include "tools/networks/stage_samples.h"

#if __has_include("facekit/analysis/mean_contour_file.h")
#include "facekit/analysis/mean_contour_file.h"
#else
// Until the analysis's mean contour reader and writer are merged: the same
// text format, written the same way.
namespace velmora {
constexpr const char* kMeanContourName = "meancont_txt";
inline int writeMeanContour(const char* path, int count, const float* points) {
  std::string text = std::to_string(count) + "\n";
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "%.9g %.9g\n", double(points[2 * i]), double(points[2 * i + 1]));
    text += line;
  }
  return replaceFileContents(path, text.data(), text.size()) ? 0 : -1;
}
}  // namespace velmora
#endif

namespace {

using namespace networks;

constexpr uint32_t kSeed = 21;
constexpr int kMeanContourPoints = 80;

struct Options {
  int trainCopies = 10;   // augmented copies of each training face
  int mouthCoarse = 24;  // with mouthFirst: candidates of the coarse grid per frame
  int mouthFine = 12;    // and of its fine grid about the node nearest the truth
  int mouthPerFrame = 30;  // candidates drawn one by one, without mouthFirst
  // mouthFirst: the mouth pair trains first, on per-frame groups of its
  // search's candidates, one by one first (or not: mouthPretrain), then with
  // this weight of ranking; the head networks learn on its mouth point.
  bool mouthFirst = false;
  bool mouthPretrain = true;
  float mouthRank = 0.3f;
  int rankEpochs = 12;
  float rankRate = 0.0003f;
  int shapePerEye = 20;
  int pointPerEye = 32;
  int headPerFrame = 16;
  int epochs = 12;
  // chin-rounds=N: after training, the chin networks' own search runs on
  // every training frame, its mistakes (candidates scoring above the one
  // nearest the labelled chin, more than chinTolerance eye distances from
  // it) join the chin samples and the three chin networks train again; N
  // rounds.
  int chinRounds = 0;
  float chinTolerance = 0.1f;
  int chinMost = 0;  // chin-most=K: per frame and round only the K highest-scoring mistakes (0: all)
  bool centreChin = false;  // chin-centred: see headTemplate
  // eye-jitter=S, eye-jitter-tail=P,S: the jitter of the frames made from
  // the labelled eye centres (see eye_jitter.h).
  EyeJitter eyeJitter;
  // eye-jitter-tail-mouth (with mouthFirst): a jittered frame with a tail
  // eye trains the mouth pair only; the other networks and the tables learn
  // on its twin of the core sigma (the frame made without a tail).
  bool tailMouthOnly = false;
};

// One face frame made for training or validation, with its truth.
struct FrameSample {
  Frame frame;
  FaceTruth truth;
  Landmarks points;  // square units
  bool detailed;     // sharp enough for the eye part networks
  std::string condition;  // validation: "plain", "roll", "scale", "blur", "noise"
  // How the frame's eye points lie from the labelled ones: the eye
  // midpoint (across toward the first eye, up the face, in eye distances),
  // the eye line's roll against the labels' (radians), each eye's distance
  // from its label and the eye distance's change (eye distances).
  bool fromFinder = false, mirrored = false;
  float frameAcross = 0, frameUp = 0, frameRoll = 0;
  float eyeError[2] = {0, 0}, frameScale = 0;
  // Training: the mouth point the head model hung on (frame units), so the
  // same model can be set up again on the kept grey 128.
  bool headReady = false;
  Point headMouth{0, 0};
  // With tailMouthOnly: the frame of a tail eye (mouth pair only) and its
  // core twin (all but the mouth pair).
  bool mouthOnly = false, noMouth = false;
};

float eyeDistance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

void setFrameError(const Landmarks& points, Point e1, Point e2, bool fromFinder, FrameSample* s) {
  const Point t1 = firstEye(points), t2 = secondEye(points);
  const float d = eyeDistance(t1, t2);
  const Point u{(t1.x - t2.x) / d, (t1.y - t2.y) / d};
  const Point dm{(e1.x + e2.x - t1.x - t2.x) / 2, (e1.y + e2.y - t1.y - t2.y) / 2};
  s->fromFinder = fromFinder;
  s->frameAcross = (dm.x * u.x + dm.y * u.y) / d;
  s->frameUp = (-dm.x * u.y + dm.y * u.x) / d;
  s->frameRoll = std::remainder(std::atan2(e1.y - e2.y, e1.x - e2.x) - std::atan2(u.y, u.x), 2 * float(M_PI));
  s->eyeError[0] = eyeDistance(e1, t1) / d;
  s->eyeError[1] = eyeDistance(e2, t2) / d;
  s->frameScale = eyeDistance(e1, e2) / d - 1;
}

float signedMedian(std::vector<float> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The finder frames' signed errors, for seeing whether the training frames
// carry the finder's bias as the analysis meets it.
void logFrameErrors(const char* what, const std::vector<const FrameSample*>& frames) {
  for (int mirror = 0; mirror < 2; ++mirror) {
    std::vector<float> across, up, roll;
    for (const FrameSample* s : frames) {
      if (!s->fromFinder || s->mirrored != bool(mirror)) continue;
      across.push_back(100 * s->frameAcross);
      up.push_back(100 * s->frameUp);
      roll.push_back(s->frameRoll * 180 / float(M_PI));
    }
    if (across.empty()) continue;
    std::fprintf(stderr,
                 "networks: %s finder frames%s: %zu, eye midpoint median %.2f %% across, %.2f %% up, roll %.2f deg\n",
                 what, mirror ? " (mirrored)" : "", across.size(), double(signedMedian(across)),
                 double(signedMedian(up)), double(signedMedian(roll)));
  }
}

// The spread of the frames' eye errors, per source (the finder's frames, the
// jittered ones), for choosing the jitter: percentiles of each eye's error,
// the midpoint's shift, the roll and the eye distance's change, and how many
// frames have one or both eyes far off.
void logFrameSpread(const char* what, const std::vector<const FrameSample*>& frames) {
  for (int finder = 1; finder >= 0; --finder) {
    std::vector<float> eye, shift, roll, scale;
    size_t one = 0, both = 0;
    for (const FrameSample* s : frames) {
      if (s->fromFinder != bool(finder)) continue;
      eye.push_back(100 * s->eyeError[0]);
      eye.push_back(100 * s->eyeError[1]);
      shift.push_back(100 * std::hypot(s->frameAcross, s->frameUp));
      roll.push_back(std::fabs(s->frameRoll) * 180 / float(M_PI));
      scale.push_back(100 * std::fabs(s->frameScale));
      const int far = (s->eyeError[0] > 0.08f) + (s->eyeError[1] > 0.08f);
      one += far == 1;
      both += far == 2;
    }
    if (scale.empty()) continue;
    auto q = [](std::vector<float> v, double at) {
      std::sort(v.begin(), v.end());
      return double(v[std::min(v.size() - 1, size_t(at * double(v.size())))]);
    };
    std::fprintf(stderr,
                 "networks: %s %s frames: %zu; eye error 50/90/97/99th %.1f/%.1f/%.1f/%.1f %%, midpoint shift "
                 "50/90/99th %.1f/%.1f/%.1f %%, |roll| 50/90/99th %.1f/%.1f/%.1f deg, |eye distance change| 50/90/99th "
                 "%.1f/%.1f/%.1f %%; one eye over 8 %%: %zu, both: %zu\n",
                 what, finder ? "finder" : "jittered", scale.size(), q(eye, 0.5), q(eye, 0.9), q(eye, 0.97),
                 q(eye, 0.99), q(shift, 0.5), q(shift, 0.9), q(shift, 0.99), q(roll, 0.5), q(roll, 0.9), q(roll, 0.99),
                 q(scale, 0.5), q(scale, 0.9), q(scale, 0.99), one, both);
  }
}

// Eye points for a frame: the finder's, when it finds the face, else (or
// for a share of the frames) the labelled centres jittered as the finder errs.
bool eyePoints(velmora::testRecognition* finder, Square& square, bool useFinder, const EyeJitter& jitter,
               std::mt19937& rng, std::mt19937& tailRng, Point* e1, Point* e2) {
  const Point t1 = firstEye(square.points), t2 = secondEye(square.points);
  const float d = eyeDistance(t1, t2);
  if (useFinder && finder) {
    velmora::st_image img{kSquare, kSquare, reinterpret_cast<int*>(square.pixels.data())};
    finder->recognize(&img);
    float eyes[4];
    if (finder->getFaceNum(0) > 0 && finder->getEyePosi(eyes, 0, 0) == 0) {
      const Point f1{eyes[0] / kSquare, eyes[1] / kSquare}, f2{eyes[2] / kSquare, eyes[3] / kSquare};
      if (f1.x > f2.x && eyeDistance(f1, t1) < 0.35f * d && eyeDistance(f2, t2) < 0.35f * d) {
        *e1 = f1;
        *e2 = f2;
        return true;
      }
    }
    return false;
  }
  jitterEyes(jitter, t1, t2, rng, tailRng, e1, e2);
  return true;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: networks_train <work-dir> <kit-dir> [quick] [tune] [mouth-first] [chin-rounds=N] [chin-most=K] [chin-centred] [eye-jitter=S] [eye-jitter-tail=P,S] [eye-jitter-tail-mouth]\n");
    return 2;
  }
  const std::string work = argv[1], kit = argv[2];
  bool quick = false;
  Measure measure = Measure::heldOut;
  Options options;
  for (int a = 3; a < argc; ++a) {
    if (std::strcmp(argv[a], "quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[a], "tune") == 0) {
      measure = Measure::tuning;
    } else if (std::strcmp(argv[a], "mouth-first") == 0) {
      options.mouthFirst = true;
    } else if (std::strcmp(argv[a], "chin-centred") == 0) {
      options.centreChin = true;
    } else if (std::strncmp(argv[a], "chin-most=", 10) == 0) {
      options.chinMost = std::atoi(argv[a] + 10);
      if (options.chinMost < 1 || options.chinMost > 265) {
        std::fprintf(stderr, "networks_train: chin-most must be 1 to 265\n");
        return 2;
      }
    } else if (std::strncmp(argv[a], "eye-jitter=", 11) == 0) {
      if (!parseEyeJitter(argv[a] + 11, false, &options.eyeJitter)) {
        std::fprintf(stderr, "networks_train: eye-jitter must be a sigma of 0 to 0.3 eye distances\n");
        return 2;
      }
    } else if (std::strncmp(argv[a], "eye-jitter-tail=", 16) == 0) {
      if (!parseEyeJitter(argv[a] + 16, true, &options.eyeJitter)) {
        std::fprintf(stderr, "networks_train: eye-jitter-tail must be a share of 0 to 1 and a sigma of 0 to 0.3\n");
        return 2;
      }
    } else if (std::strcmp(argv[a], "eye-jitter-tail-mouth") == 0) {
      options.tailMouthOnly = true;
    } else if (std::strncmp(argv[a], "chin-rounds=", 12) == 0) {
      options.chinRounds = std::atoi(argv[a] + 12);
      if (options.chinRounds < 1 || options.chinRounds > 5) {
        std::fprintf(stderr, "networks_train: chin-rounds must be 1 to 5\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "networks_train: unknown option %s\n", argv[a]);
      return 2;
    }
  }
  if (options.tailMouthOnly && (!options.mouthFirst || options.eyeJitter.tailShare <= 0)) {
    std::fprintf(stderr, "networks_train: eye-jitter-tail-mouth needs mouth-first and eye-jitter-tail\n");
    return 2;
  }
  if (quick) {
    options.trainCopies = 2;
    options.mouthPerFrame = 10;
    options.mouthCoarse = 8;
    options.mouthFine = 4;
    options.shapePerEye = 6;
    options.pointPerEye = 6;
    options.headPerFrame = 4;
    options.epochs = 3;
    options.rankEpochs = 1;
  }
  const auto started = std::chrono::steady_clock::now();
  const std::vector<LandmarkPhoto> photos = readLandmarkPhotos(work + "/points.tsv", work + "/ppm");
  const cascades::Split split = cascades::readSplit(std::string(QD_NETWORKS_DIR) + "/split.txt");
  const std::vector<TrainingFace> faces = selectFaces(photos, split, measure);
  size_t held = 0;
  for (const TrainingFace& f : faces) held += f.held;
  std::fprintf(stderr, "networks: %zu faces, %zu held out\n", faces.size(), held);

  // Frames: per face its own generator, so the sets do not depend on the
  // thread that made them.
  const char* const* conditions = kValidationConditions;
  std::vector<std::vector<FrameSample>> perFace(faces.size());
  parallelFor(long(faces.size()), [&](long i, int) {
    thread_local std::unique_ptr<velmora::testRecognition> finder;
    if (!finder) {
      finder = std::make_unique<velmora::testRecognition>();
      if (finder->init(0, 0, kit.c_str()) != 0) finder.reset();
    }
    const TrainingFace& ref = faces[size_t(i)];
    std::mt19937 rng(kSeed * 7919u + uint32_t(i));
    std::mt19937 tailRng(kSeed * 6151u + uint32_t(i));  // the jitter's tail eyes: see eye_jitter.h
    const int copies = ref.held ? 5 : options.trainCopies;
    for (int k = 0; k < copies; ++k) {
      const std::string condition = ref.held ? conditions[k] : "train";
      const Augment a = ref.held ? validationAugment(condition, rng) : randomAugment(rng, k % 2 == 0);
      Square square;
      makeSquare(*ref.photo, *ref.face, a, rng, &square);
      // Training frames from both eye sources; validation from the finder,
      // as the analysis sees the face.
      for (int source = 0; source < (ref.held ? 1 : 2); ++source) {
        Point e1, e2;
        const std::mt19937 before = rng;
        if (!eyePoints(finder.get(), square, source == 0, options.eyeJitter, rng, tailRng, &e1, &e2)) continue;
        // The core twin draws the same normals as the frame (see jitterEyes).
        Point c1 = e1, c2 = e2;
        if (source == 1 && options.tailMouthOnly) {
          EyeJitter core = options.eyeJitter;
          core.tailShare = 0;
          std::mt19937 again = before, unused(0);
          jitterEyes(core, firstEye(square.points), secondEye(square.points), again, unused, &c1, &c2);
        }
        const bool twin = c1.x != e1.x || c1.y != e1.y || c2.x != e2.x || c2.y != e2.y;
        for (int copy = 0; copy < (twin ? 2 : 1); ++copy) {
          const Point f1 = copy == 0 ? c1 : e1, f2 = copy == 0 ? c2 : e2;
          FrameSample s;
          if (!makeFrame(square, f1, f2, &s.frame)) continue;
          s.truth = faceTruth(s.frame, square.points);
          s.points = square.points;
          // The networks read the grey images only.
          s.frame.colour512.clear();
          s.frame.colour512.shrink_to_fit();
          s.condition = condition;
          s.mirrored = a.mirror;
          setFrameError(square.points, f1, f2, source == 0, &s);
          s.detailed = ref.photo->photo.stem.rfind("sk_lfw_subset_", 0) != 0 &&
                       eyeDistance(firstEye(*ref.face), secondEye(*ref.face)) >= 30.0f;
          s.noMouth = twin && copy == 0;
          s.mouthOnly = copy == 1;
          perFace[size_t(i)].push_back(std::move(s));
        }
      }
    }
  });
  // The training frames of every network first, in face order, then the
  // mouth pair's own (tailMouthOnly), so that a frame's index, and with it
  // its generators, is the one it has without them.
  std::vector<FrameSample*> trainFrames, mouthOnlyFrames;
  std::vector<const FrameSample*> heldFrames;
  for (size_t i = 0; i < faces.size(); ++i) {
    for (FrameSample& s : perFace[i]) {
      if (faces[i].held) {
        heldFrames.push_back(&s);
      } else {
        (s.mouthOnly ? mouthOnlyFrames : trainFrames).push_back(&s);
      }
    }
  }
  const long nFrames = long(trainFrames.size());
  trainFrames.insert(trainFrames.end(), mouthOnlyFrames.begin(), mouthOnlyFrames.end());
  if (!mouthOnlyFrames.empty()) {
    std::fprintf(stderr, "networks: %zu frames of tail eyes for the mouth pair alone (their core twins train the rest)\n",
                 mouthOnlyFrames.size());
  }
  std::fprintf(stderr, "networks: %zu training frames, %zu validation frames\n", trainFrames.size(),
               heldFrames.size());
  logFrameErrors("training", {trainFrames.begin(), trainFrames.end()});
  logFrameErrors("validation", heldFrames);
  logFrameSpread("training", {trainFrames.begin(), trainFrames.end()});

  // The sample sets: 0 and 1 the mouth pair, 2 the brow models, 3 mode 0,
  // then the point networks.
  int pointCount = 0;
  const PointNetwork* points = pointNetworks(&pointCount);
  const int headSet = 4 + pointCount;  // chin grids A, B, C, then the side grid
  const int regionSet = headSet + 4;  // modes 51, 52, 54
  const int sets = regionSet + 3;
  std::vector<int> inputs = {velmora::kMouthGridInputs, velmora::kMouthGridInputs, velmora::kBrowPatchInputs,
                             velmora::kShapeRingInputs};
  for (int k = 0; k < pointCount; ++k) inputs.push_back(velmora::kCircleRingInputs);
  for (int k = 0; k < 3; ++k) inputs.push_back(velmora::head::kMode0Rows * velmora::head::kMode0Columns);
  inputs.push_back(velmora::head::kSideRows * velmora::head::kSideSamples);
  inputs.insert(inputs.end(), {velmora::kFanInputs, velmora::kFanInputs, velmora::kArcInputs});

  // The tables from the labels of the training frames; the head networks
  // train on the template written here.
  std::vector<FrameFace> frameFaces;
  for (long i = 0; i < nFrames; ++i) {
    const FrameSample* s = trainFrames[size_t(i)];
    FrameFace f;
    for (int k = 0; k < kLandmarks; ++k) {
      const Point p = s->frame.toFrame(landmark(s->points, k));
      f.points[size_t(2 * k)] = p.x;
      f.points[size_t(2 * k + 1)] = p.y;
    }
    frameFaces.push_back(f);
  }
  float templateGauge[24];
  headTemplate(frameFaces, templateGauge, options.centreChin);
  unsigned char jaw[32 * 32];
  jawMap(frameFaces, jaw);
  std::vector<unsigned char> candidates;
  const int candidateBits = cheekCandidates(frameFaces, &candidates);
  const std::vector<float> contour = meanContour(frameFaces, kMeanContourPoints);
  if (velmora::writeHeadTemplateFile((kit + "/" + velmora::kHeadTemplateName).c_str(), templateGauge) != 0 ||
      velmora::writeJawMap((kit + "/" + velmora::kJawMapName).c_str(), jaw) != 0 ||
      velmora::writeMeanContour((kit + "/" + velmora::kMeanContourName).c_str(), kMeanContourPoints,
                                contour.data()) != 0 ||
      velmora::writeSideCandidateTable((kit + "/" + velmora::kSideCandidateName).c_str(), candidates.data()) != 0) {
    std::fprintf(stderr, "networks: cannot write the tables into %s\n", kit.c_str());
    return 1;
  }
  // Sample sets, made a chunk of frames at a time in parallel and joined in
  // frame order (each frame has its own generator, so the sets do not depend
  // on the threads).
  constexpr long kChunkFrames = 128;
  std::vector<Dataset> data(static_cast<size_t>(sets));
  for (int k = 0; k < sets; ++k) data[size_t(k)].inputs = inputs[size_t(k)];
  std::vector<std::vector<Dataset>> parts(static_cast<size_t>(kChunkFrames));
  auto sampleFrames = [&](long frames, auto sampleFrame) {
    for (long first = 0; first < frames; first += kChunkFrames) {
      const long count = std::min(kChunkFrames, frames - first);
      parallelFor(count, [&](long c, int thread) {
        std::vector<Dataset>& d = parts[size_t(c)];
        d.assign(size_t(sets), Dataset{});
        for (int k = 0; k < sets; ++k) d[size_t(k)].inputs = inputs[size_t(k)];
        sampleFrame(first + c, thread, d);
      });
      for (long c = 0; c < count; ++c) {
        for (int k = 0; k < sets; ++k) data[size_t(k)].append(parts[size_t(c)][size_t(k)]);
        for (Dataset& set : parts[size_t(c)]) set.clear();
      }
    }
  };

  // With mouthFirst the mouth pair trains first (see README.md), on groups
  // of the candidates of each frame's search, and the head networks then
  // learn on the mouth point the pair finds; else the pair trains with the
  // others on candidates drawn one by one.
  velmora::NeuralNetwork3 mouthNets[2];
  float mouthLoss = 0;
  size_t mouthSamples = 0;
  const char* mouthNames[2] = {"mmode32_bin", "mmode33_bin"};
  std::vector<std::array<velmora::NeuralNetwork3, 2>> mouthCopies;
  if (options.mouthFirst) {
    // A frame's group holds what its fine grid has of mouthFine nodes (the
    // grid's last column falls off where the steps' rounding overshoots).
    std::vector<size_t> mouthPerFrame(trainFrames.size(), 0), mouthGroups = {0};
    sampleFrames(long(trainFrames.size()), [&](long i, int, std::vector<Dataset>& d) {
      std::mt19937 rng(kSeed * 130363u + uint32_t(i));
      const FrameSample& s = *trainFrames[size_t(i)];
      if (s.noMouth) return;
      addMouthGroup(s.frame, s.truth, options.mouthCoarse, options.mouthFine, rng, &d[0], &d[1]);
      mouthPerFrame[size_t(i)] = d[0].size();
    });
    for (size_t n : mouthPerFrame) mouthGroups.push_back(mouthGroups.back() + n);
    if (data[0].size() != mouthGroups.back()) {
      std::fprintf(stderr, "networks: %zu mouth samples, %zu expected\n", data[0].size(), mouthGroups.back());
      return 1;
    }
    if (options.mouthPretrain) {
      parallelFor(2, [&](long m, int) {
        TrainOptions t;
        t.epochs = options.epochs;
        t.seed = kSeed + 1 + uint32_t(m);
        const float loss = trainNetwork(data[size_t(m)], t, &mouthNets[m]);
        std::fprintf(stderr, "networks: mmode3%ld_bin trained, loss %.4f\n", 2 + m, double(loss));
      });
    }
    {
      TrainOptions t;
      t.epochs = options.rankEpochs;
      t.batch = 4;
      t.rate = options.rankRate;
      t.seed = kSeed + 1;
      mouthLoss = trainRanked({&data[0], &data[1]}, mouthGroups, options.mouthRank, t, {&mouthNets[0], &mouthNets[1]});
      std::fprintf(stderr, "networks: mmode32_bin and mmode33_bin ranked, loss %.4f\n", double(mouthLoss));
    }
    // The mouth samples are no longer needed: free them for the other sets.
    mouthSamples = data[0].size();
    data[0].clear();
    data[1].clear();
    // Each thread searches with its own copies of the pair (a network keeps
    // the inputs of its last candidate), read back from their files.
    mouthCopies.resize(static_cast<size_t>(threadCount()));
    for (int m = 0; m < 2; ++m) {
      const std::string path = kit + "/" + mouthNames[m];
      if (velmora::writeNetworkWeights(&mouthNets[m], path.c_str()) != velmora::kWeightsLoaded) {
        std::fprintf(stderr, "networks: cannot write %s\n", path.c_str());
        return 1;
      }
      for (auto& copy : mouthCopies) {
        copy[size_t(m)].Initialize(velmora::kMouthGridInputs, 4, 1);
        if (copy[size_t(m)].LoadWeightsi(path.c_str()) != 0) return 1;
      }
    }
  }

  // The other sets; a frame's images are freed once it is sampled, so the
  // peak holds the samples once and the images of the frames still to come.
  for (FrameSample* s : mouthOnlyFrames) s->frame = Frame{};
  sampleFrames(nFrames, [&](long i, int thread, std::vector<Dataset>& d) {
      std::mt19937 rng(kSeed * 104729u + uint32_t(i));
      FrameSample& s = *trainFrames[size_t(i)];
      if (!options.mouthFirst) addMouthSamples(s.frame, s.truth, options.mouthPerFrame, rng, &d[0], &d[1]);
      addBrowSamples(s.frame, s.truth, &d[2]);
      // The eye parts learn from sharp faces only: the enlarged grid faces and
      // faces under 30 pixels between the eyes show no lids.
      for (int eye = 0; eye < (s.detailed ? 2 : 0); ++eye) {
        EyePatch patch;
        makeEyePatch(s.frame, s.points, eye, &patch);
        addShapeSamples(patch, options.shapePerEye, rng, &d[3]);
        for (int k = 0; k < pointCount; ++k) addPointSamples(patch, points[k], options.pointPerEye, rng, &d[size_t(4 + k)]);
        addPairSamples(patch, 0, options.pointPerEye, rng, &d[size_t(regionSet)]);
        addPairSamples(patch, 1, options.pointPerEye, rng, &d[size_t(regionSet + 1)]);
        addArcSamples(patch, options.pointPerEye, rng, &d[size_t(regionSet + 2)]);
      }
      Point mouth;
      const Point* found = nullptr;
      if (options.mouthFirst) {
        auto& pair = mouthCopies[size_t(thread)];
        mouth = searchMouth(s.frame, &pair[0], &pair[1]);
        found = &mouth;
      }
      auto head = std::make_unique<HeadCase>();
      if (setUpHead(s.frame, s.points, templateGauge, found, rng, head.get())) {
        addChinSamples(*head, options.headPerFrame, rng, &d[size_t(headSet)]);
        addCheekSamples(*head, options.headPerFrame, rng, &d[size_t(headSet + 3)]);
        s.headReady = true;
        s.headMouth = {head->model.P[4], head->model.P[5]};
      }
      // The chin rounds set the head model up again on grey 128.
      std::vector<unsigned char> grey128 = std::move(s.frame.grey128);
      const Frame kept = s.frame;
      s.frame = Frame{};
      if (options.chinRounds > 0) {
        s.frame.left = kept.left;
        s.frame.bottom = kept.bottom;
        s.frame.side = kept.side;
        s.frame.eye1 = kept.eye1;
        s.frame.eye2 = kept.eye2;
        s.frame.grey128 = std::move(grey128);
      }
  });
  for (auto& copy : mouthCopies) {
    for (velmora::NeuralNetwork3& n : copy) n.CleanUp();
  }
  if (!options.mouthFirst) mouthSamples = data[0].size();
  std::fprintf(stderr, "networks: %zu mouth, %zu brow, %zu shape, %zu point samples each\n", mouthSamples,
               data[2].size(), data[3].size(), data[4].size());

  struct Job {
    std::string name;
    const Dataset* data;
    uint32_t seed;
    velmora::NeuralNetwork3 net;
    float loss = 0;
    bool trained = false;
  };
  std::vector<Job> jobs;
  for (int m = 0; m < 2; ++m) {
    if (options.mouthFirst) {
      jobs.push_back({mouthNames[m], &data[size_t(m)], kSeed + 1 + uint32_t(m), mouthNets[m], mouthLoss, true});
    } else {
      jobs.push_back({mouthNames[m], &data[size_t(m)], kSeed + 1 + uint32_t(m), {}});
    }
  }
  jobs.push_back({"bmode23_bin", &data[2], kSeed + 3, {}});
  jobs.push_back({"bmode24_bin", &data[2], kSeed + 4, {}});
  jobs.push_back({"mode0_bin", &data[3], kSeed + 5, {}});
  for (int k = 0; k < pointCount; ++k) {
    jobs.push_back({"mode" + std::to_string(points[k].mode) + "_bin", &data[size_t(4 + k)], kSeed + 10 + uint32_t(k), {}});
  }
  const size_t headJobs = jobs.size();
  const int headModes[4] = {0, 10, 11, 6};
  for (int k = 0; k < 4; ++k) {
    jobs.push_back({"hmode" + std::to_string(headModes[k]) + "_bin", &data[size_t(headSet + k)], kSeed + 40 + uint32_t(k), {}});
  }
  jobs.push_back({"hmode7_bin", &data[size_t(headSet + 3)], kSeed + 44, {}});
  const size_t regionJobs = jobs.size();
  const char* regionNames[3] = {"mode51_bin", "mode52_bin", "mode54_bin"};
  for (int k = 0; k < 3; ++k) jobs.push_back({regionNames[k], &data[size_t(regionSet + k)], kSeed + 50 + uint32_t(k), {}});
  auto trainJob = [&](Job& job) {
    TrainOptions t;
    // The small networks train longer: an epoch costs little.
    t.epochs = job.data->inputs <= 1536 ? 2 * options.epochs : options.epochs;
    t.seed = job.seed;
    job.net.CleanUp();
    job.loss = trainNetwork(*job.data, t, &job.net);
    std::fprintf(stderr, "networks: %s trained, loss %.4f\n", job.name.c_str(), double(job.loss));
  };
  auto writeJob = [&](Job& job) {
    if (velmora::writeNetworkWeights(&job.net, (kit + "/" + job.name).c_str()) == velmora::kWeightsLoaded) return true;
    std::fprintf(stderr, "networks: cannot write %s/%s\n", kit.c_str(), job.name.c_str());
    return false;
  };
  parallelFor(long(jobs.size()), [&](long j, int) {
    if (!jobs[size_t(j)].trained) trainJob(jobs[size_t(j)]);
  });
  for (Job& j : jobs) {
    if (!writeJob(j)) return 1;
  }
  // The chin rounds: the chin search's own mistakes on the training frames,
  // with the chin networks of the round before (read back from their files:
  // a network keeps the inputs of its last candidate, so each thread has
  // its own copies), join the chin samples; the three train again.
  for (int round = 1; round <= options.chinRounds; ++round) {
    std::vector<std::array<velmora::NeuralNetwork3, 3>> chinCopies(static_cast<size_t>(threadCount()));
    for (auto& copy : chinCopies) {
      for (int g = 0; g < 3; ++g) {
        copy[size_t(g)].Initialize(velmora::head::kMode0Rows * velmora::head::kMode0Columns, 4, 1);
        if (copy[size_t(g)].LoadWeightsi((kit + "/" + jobs[headJobs + size_t(g)].name).c_str()) != 0) return 1;
      }
    }
    std::vector<int> mistakes(size_t(nFrames), 0);
    sampleFrames(nFrames, [&](long i, int thread, std::vector<Dataset>& d) {
      const FrameSample& s = *trainFrames[size_t(i)];
      if (!s.headReady) return;
      auto head = std::make_unique<HeadCase>();
      std::mt19937 unused(0);  // the mouth is given: setUpHead draws nothing
      if (!setUpHead(s.frame, s.points, templateGauge, &s.headMouth, unused, head.get())) return;
      auto& copy = chinCopies[size_t(thread)];
      velmora::NeuralNetwork3* const nets[3] = {&copy[0], &copy[1], &copy[2]};
      mistakes[size_t(i)] = addChinMistakes(*head, nets, options.chinTolerance, options.chinMost, &d[size_t(headSet)]);
    });
    for (auto& copy : chinCopies) {
      for (velmora::NeuralNetwork3& n : copy) n.CleanUp();
    }
    size_t added = 0, frames = 0;
    for (int m : mistakes) {
      added += size_t(m);
      frames += m > 0;
    }
    std::fprintf(stderr, "networks: chin round %d: %zu mistakes on %zu of %ld training frames, %zu chin samples\n",
                 round, added, frames, nFrames, data[size_t(headSet)].size());
    parallelFor(3, [&](long g, int) { trainJob(jobs[headJobs + size_t(g)]); });
    for (int g = 0; g < 3; ++g) {
      if (!writeJob(jobs[headJobs + size_t(g)])) return 1;
    }
  }
  // Networks of zero weights, which answer 0.5 everywhere: the brow
  // selector (the brow search then uses model A alone), the cheek blend
  // hmode5 (both side networks weigh the same) and hmode8, which the head
  // model loads but never evaluates.
  const struct {
    const char* name;
    int inputs;
  } zeroNetworks[] = {{"bmode20_bin", velmora::kBrowSelectorInputs},
                      {"hmode5_bin", velmora::head::kMode5Rows * velmora::head::kMode5Columns},
                      {"hmode8_bin", 32 * 32}};
  for (const auto& z : zeroNetworks) {
    velmora::NeuralNetwork3 zero;
    zero.Initialize(z.inputs, 4, 1);
    // Initialize leaves random output biases; every weight is zero here.
    for (int j = 0; j < zero.outputLayer.nodeCount; ++j) zero.hiddenLayer.biasWeights[j] = 0.0f;
    zero.weightsReady = true;
    if (velmora::writeNetworkWeights(&zero, (kit + "/" + z.name).c_str()) != velmora::kWeightsLoaded) return 1;
    zero.CleanUp();
  }

  // Validation: each stage's search with the trained networks (read back
  // from their files) on the held-out frames.
  const size_t nHeld = heldFrames.size();
  std::vector<float> mouthAll(nHeld, -1), browAll(2 * nHeld, -1), shapeAll(2 * nHeld, -1);
  std::vector<std::vector<float>> pointAll(size_t(pointCount), std::vector<float>(2 * nHeld, -1));
  std::vector<std::vector<float>> pointSearch(6, std::vector<float>(2 * nHeld, -1));
  std::vector<float> chinAll(nHeld, -1), cheekAll(nHeld, -1), startAll(2 * nHeld, -1);
  std::vector<std::vector<float>> regionAll(3, std::vector<float>(2 * nHeld, -1));
  parallelFor(long(nHeld), [&](long i, int) {
    std::vector<velmora::NeuralNetwork3> nets(jobs.size());
    for (size_t k = 0; k < jobs.size(); ++k) {
      nets[k].Initialize(jobs[k].data->inputs, 4, 1);
      nets[k].LoadWeightsi((kit + "/" + jobs[k].name).c_str());
    }
    const FrameSample& s = *heldFrames[size_t(i)];
    const Point m = searchMouth(s.frame, &nets[0], &nets[1]);
    Point b1, b2;
    searchBrows(s.frame, &nets[2], &b1, &b2);
    const float d = s.truth.eyeDistance;
    mouthAll[size_t(i)] = 100.0f * eyeDistance(m, s.truth.mouth) / d;
    browAll[2 * size_t(i)] = 100.0f * eyeDistance(b1, s.truth.brow1) / d;
    browAll[2 * size_t(i) + 1] = 100.0f * eyeDistance(b2, s.truth.brow2) / d;
    std::mt19937 rng(kSeed * 15485863u + uint32_t(i));
    std::uniform_real_distribution<float> start(-3.0f, 3.0f);
    const float pxToPercent = 100.0f / (512.0f * d);
    for (int eye = 0; eye < (s.detailed ? 2 : 0); ++eye) {
      EyePatch patch;
      makeEyePatch(s.frame, s.points, eye, &patch);
      shapeAll[2 * size_t(i) + size_t(eye)] = pxToPercent * searchShape(patch, &nets[4]);
      float outline[12];
      for (int k = 0; k < 12; ++k) outline[k] = patch.outline[k] + start(rng) / 128.0f;
      for (int k = 0; k < pointCount; ++k) {
        velmora::NeuralNetwork3* model = &nets[size_t(5 + k)];
        pointAll[size_t(k)][2 * size_t(i) + size_t(eye)] = pxToPercent * searchPoint(patch, &points[k], &model, 1, outline);
      }
      float start = 0;
      for (int k = 0; k < 6; ++k) start += std::hypot(outline[2 * k] - patch.outline[2 * k], outline[2 * k + 1] - patch.outline[2 * k + 1]);
      startAll[2 * size_t(i) + size_t(eye)] = pxToPercent * 128.0f * start / 6;
      for (int pair = 0; pair < 2; ++pair) {
        regionAll[size_t(pair)][2 * size_t(i) + size_t(eye)] =
            pxToPercent * searchPair(patch, pair, outline, &nets[regionJobs + size_t(pair)]);
      }
      regionAll[2][2 * size_t(i) + size_t(eye)] = pxToPercent * searchArc(patch, outline, &nets[regionJobs + 2]);
      for (int k = 0; k < pointCount;) {
        int n = 1;
        while (k + n < pointCount && points[k + n].point == points[k].point) ++n;
        velmora::NeuralNetwork3* models[3];
        for (int m = 0; m < n; ++m) models[m] = &nets[size_t(5 + k + m)];
        pointSearch[size_t(points[k].point)][2 * size_t(i) + size_t(eye)] =
            pxToPercent * searchPoint(patch, &points[k], models, n, outline);
        k += n;
      }
    }
    auto head = std::make_unique<HeadCase>();
    if (setUpHead(s.frame, s.points, templateGauge, nullptr, rng, head.get())) {
      chinAll[size_t(i)] = 100.0f * searchChin(*head, &nets[headJobs], &nets[headJobs + 1], &nets[headJobs + 2]);
      cheekAll[size_t(i)] = 100.0f * searchCheeks(*head, &nets[headJobs + 3], &nets[headJobs + 4]);
    }
    for (auto& n : nets) n.CleanUp();
  });
  std::string report;
  char line[640];
  report += "# Network validation\n\n";
  std::snprintf(line, sizeof line,
                "Written by `networks_train` (seed %u). %zu faces of %zu photos, %zu faces of whole identities "
                "held out (tools/networks/split.txt); %zu training frames, %zu validation frames made from the "
                "finder's eye points (faces the finder misses are not counted here).\n\n",
                kSeed, faces.size(), photos.size(), held, trainFrames.size(), heldFrames.size());
  report += line;
  report += "Errors in percent of the labelled eye distance, found by each stage's own search with the trained "
            "networks on the held-out identities. The eye networks learn and are measured on sharp faces only "
            "(not the enlarged grid faces, at least 30 pixels between the eyes in the photo). The point "
            "networks search alone, then as the stage's pairs and trios, from an outline put 0 to 3 "
            "pixels off the truth, over a box of +-8 (corners) or +-5 (lids) pixels; mode 0 runs the height "
            "and width fits from the mean shape and counts the mean distance of the six points.\n\n";
  report += "| network | frames | median | 90th percentile | peak |\n|---|---|---|---|---|\n";
  auto row = [&](const std::string& name, const std::vector<float>& v) {
    const Percentiles p = percentiles(v);
    std::snprintf(line, sizeof line, "| %s | %zu | %.1f | %.1f | %.1f |\n", name.c_str(), p.count, double(p.median),
                  double(p.p90), double(p.peak));
    report += line;
  };
  row("mmode32 + mmode33 (mouth centre)", mouthAll);
  row("bmode23 (brow point, per eye)", browAll);
  row("mode0 (eye shape, per eye)", shapeAll);
  for (int k = 0; k < pointCount; ++k) {
    row("mode" + std::to_string(points[k].mode) + " (outline point " + std::to_string(points[k].point) + ")",
        pointAll[size_t(k)]);
  }
  const char* pointNames[6] = {"inner corner P0 (modes 2, 3)", "upper inner P1 (modes 9, 10, 11)",
                               "upper outer P2 (modes 13, 14, 15)", "outer corner P3 (modes 5, 6)",
                               "lower outer P4 (modes 17, 18, 19)", "lower inner P5 (modes 21, 22, 23)"};
  row("(start of the point and region searches: mean point error)", startAll);
  for (int k = 0; k < 6; ++k) row(std::string("point search ") + pointNames[k], pointSearch[size_t(k)]);
  row("mode51 (region inner pair Q0, Q11: midpoint)", regionAll[0]);
  row("mode52 (region outer pair Q5, Q6: midpoint)", regionAll[1]);
  row("mode54 (region upper arc Q0..Q5: mean)", regionAll[2]);
  row("hmode0 x hmode10 x hmode11 (chin, mode-0 search)", chinAll);
  row("hmode6 + hmode7 (cheek offset, both sides)", cheekAll);
  std::snprintf(line, sizeof line,
                "\nTables: headtemplate_txt (gauge u, v: %s), ago_map_bmp, meancont_txt (%d points), "
                "%s (%d candidate curves set).\n",
                [&] {
                  static char g[400];
                  int at = 0;
                  for (int k = 0; k < 24; k += 2) {
                    at += std::snprintf(g + at, sizeof g - size_t(at), "%s(%.2f, %.2f)", k ? " " : "",
                                        double(templateGauge[k]), double(templateGauge[k + 1]));
                  }
                  return g;
                }(),
                kMeanContourPoints, velmora::kSideCandidateName, candidateBits);
  report += line;
  report += "\nThe mouth and brow searches by condition of the held-out copies (roll -15..15 degrees, scale "
            "0.7..1.3, box blur radius 2, grey noise 8):\n\n";
  report += "| search | condition | frames | median | 90th percentile | peak |\n|---|---|---|---|---|---|\n";
  for (int ci = 0; ci < 5; ++ci) {
    const char* c = conditions[ci];
    std::vector<float> mouth, brows;
    for (size_t i = 0; i < nHeld; ++i) {
      if (heldFrames[i]->condition != c) continue;
      mouth.push_back(mouthAll[i]);
      brows.push_back(browAll[2 * i]);
      brows.push_back(browAll[2 * i + 1]);
    }
    const Percentiles pm = percentiles(mouth), pb = percentiles(brows);
    std::snprintf(line, sizeof line, "| mouth centre | %s | %zu | %.1f | %.1f | %.1f |\n", c, pm.count,
                  double(pm.median), double(pm.p90), double(pm.peak));
    report += line;
    std::snprintf(line, sizeof line, "| brow point | %s | %zu | %.1f | %.1f | %.1f |\n", c, pb.count / 2,
                  double(pb.median), double(pb.p90), double(pb.peak));
    report += line;
  }
  report += "\nTraining losses (cross-entropy):";
  for (const Job& j : jobs) {
    std::snprintf(line, sizeof line, " %s %.4f;", j.name.c_str(), double(j.loss));
    report += line;
  }
  std::snprintf(line, sizeof line, " bmode20 (the brow selector) has zero weights: it answers 0.5, so the brow "
                "search uses bmode23 alone. Run time %.0f s.\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  report += line;
  std::FILE* out = std::fopen((kit + "/network_validation.md").c_str(), "w");
  if (!out) return 1;
  std::fputs(report.c_str(), out);
  std::fclose(out);
  std::fputs(report.c_str(), stdout);
  for (Job& j : jobs) j.net.CleanUp();
  return 0;
}
