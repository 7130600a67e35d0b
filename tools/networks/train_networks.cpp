// The trainer of the analysis's networks and the writer of their validation
// report (see README.md).
//
// Usage: networks_train <work-dir> <kit-dir> [quick]
// Reads <work-dir>/points.tsv and <work-dir>/ppm/, the split in
// tools/networks/split.txt and the finder's cascades in <kit-dir>; writes the
// weight files into <kit-dir> and the report <kit-dir>/network_validation.md.
#include <algorithm>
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

#include "facekit/analysis/network_weights.h"
#include "facekit/finder/test_recognition.h"
#include "tools/cascades/training_split.h"
#include "tools/networks/face_samples.h"
#include "tools/networks/grids.h"
#include "tools/networks/parallel.h"
#include "tools/networks/stage_samples.h"

namespace {

using namespace networks;

constexpr uint32_t kSeed = 21;

struct Options {
  int trainCopies = 10;   // augmented copies of each training face
  int mouthPerFrame = 30;
  int epochs = 12;
};

// One face frame made for training or validation, with its truth.
struct FrameSample {
  Frame frame;
  FaceTruth truth;
  std::string condition;  // validation: "plain", "roll", "scale", "blur", "noise"
};

float eyeDistance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Eye points for a frame: the finder's, when it finds the face, else (or
// for a share of the frames) the labelled centres jittered as the finder errs.
bool eyePoints(velmora::testRecognition* finder, Square& square, bool useFinder, std::mt19937& rng, Point* e1,
               Point* e2) {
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
  std::normal_distribution<float> jitter(0.0f, 0.05f * d);
  *e1 = {t1.x + jitter(rng), t1.y + jitter(rng)};
  *e2 = {t2.x + jitter(rng), t2.y + jitter(rng)};
  return true;
}

struct FaceRef {
  const LandmarkPhoto* photo;
  const Landmarks* face;
  bool held;
  std::string identity;
};

Augment conditionAugment(const std::string& c, std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Augment a;
  if (c == "roll") a.roll = (unit(rng) * 2 - 1) * 15.0f * float(M_PI) / 180.0f;
  if (c == "scale") a.scale = 0.7f + 0.6f * unit(rng);
  if (c == "blur") a.blur = 2;
  if (c == "noise") a.noise = 8;
  return a;
}

struct Percentiles {
  float median = 0, p90 = 0, peak = 0;
  size_t count = 0;
};

Percentiles percentiles(std::vector<float> v) {
  Percentiles p;
  p.count = v.size();
  if (v.empty()) return p;
  std::sort(v.begin(), v.end());
  p.median = v[v.size() / 2];
  p.p90 = v[std::min(v.size() - 1, size_t(0.9 * double(v.size())))];
  p.peak = v.back();
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: networks_train <work-dir> <kit-dir> [quick]\n");
    return 2;
  }
  const std::string work = argv[1], kit = argv[2];
  const bool quick = argc > 3 && std::strcmp(argv[3], "quick") == 0;
  Options options;
  if (quick) {
    options.trainCopies = 2;
    options.mouthPerFrame = 10;
    options.epochs = 3;
  }
  const auto started = std::chrono::steady_clock::now();
  const std::vector<LandmarkPhoto> photos = readLandmarkPhotos(work + "/points.tsv", work + "/ppm");
  const cascades::Split split = cascades::readSplit(std::string(QD_NETWORKS_DIR) + "/split.txt");
  std::vector<FaceRef> faces;
  for (const LandmarkPhoto& p : photos) {
    if (split.isDrawing(p.photo.stem)) continue;
    for (const Landmarks& l : p.faces) {
      if (eyeDistance(firstEye(l), secondEye(l)) < 12.0f) continue;  // too small to learn from
      faces.push_back({&p, &l, split.heldFace(p.photo.stem), cascades::identityOf(p.photo.stem)});
    }
  }
  size_t held = 0;
  for (const FaceRef& f : faces) held += f.held;
  std::fprintf(stderr, "networks: %zu faces, %zu held out\n", faces.size(), held);

  // Frames: per face its own generator, so the sets do not depend on the
  // thread that made them.
  const char* conditions[] = {"plain", "roll", "scale", "blur", "noise"};
  std::vector<std::vector<FrameSample>> perFace(faces.size());
  parallelFor(long(faces.size()), [&](long i, int) {
    thread_local std::unique_ptr<velmora::testRecognition> finder;
    if (!finder) {
      finder = std::make_unique<velmora::testRecognition>();
      if (finder->init(0, 0, kit.c_str()) != 0) finder.reset();
    }
    const FaceRef& ref = faces[size_t(i)];
    std::mt19937 rng(kSeed * 7919u + uint32_t(i));
    const int copies = ref.held ? 5 : options.trainCopies;
    for (int k = 0; k < copies; ++k) {
      const std::string condition = ref.held ? conditions[k] : "train";
      const Augment a = ref.held ? conditionAugment(condition, rng) : randomAugment(rng, k % 2 == 0);
      Square square;
      makeSquare(*ref.photo, *ref.face, a, rng, &square);
      // Training frames from both eye sources; validation from the finder,
      // as the analysis sees the face.
      for (int source = 0; source < (ref.held ? 1 : 2); ++source) {
        Point e1, e2;
        if (!eyePoints(finder.get(), square, source == 0, rng, &e1, &e2)) continue;
        FrameSample s;
        if (!makeFrame(square, e1, e2, &s.frame)) continue;
        s.truth = faceTruth(s.frame, square.points);
        s.condition = condition;
        perFace[size_t(i)].push_back(std::move(s));
      }
    }
  });
  std::vector<const FrameSample*> trainFrames, heldFrames;
  for (size_t i = 0; i < faces.size(); ++i) {
    for (const FrameSample& s : perFace[i]) (faces[i].held ? heldFrames : trainFrames).push_back(&s);
  }
  std::fprintf(stderr, "networks: %zu training frames, %zu validation frames\n", trainFrames.size(),
               heldFrames.size());

  // Sample sets, made per frame in parallel and joined in frame order.
  const long nFrames = long(trainFrames.size());
  std::vector<Dataset> narrowParts(static_cast<size_t>(nFrames)), wideParts(static_cast<size_t>(nFrames)),
      browParts(static_cast<size_t>(nFrames));
  parallelFor(nFrames, [&](long i, int) {
    std::mt19937 rng(kSeed * 104729u + uint32_t(i));
    narrowParts[size_t(i)].inputs = wideParts[size_t(i)].inputs = velmora::kMouthGridInputs;
    browParts[size_t(i)].inputs = velmora::kBrowPatchInputs;
    const FrameSample& s = *trainFrames[size_t(i)];
    addMouthSamples(s.frame, s.truth, options.mouthPerFrame, rng, &narrowParts[size_t(i)], &wideParts[size_t(i)]);
    addBrowSamples(s.frame, s.truth, &browParts[size_t(i)]);
  });
  Dataset narrow, wide, brow;
  narrow.inputs = wide.inputs = velmora::kMouthGridInputs;
  brow.inputs = velmora::kBrowPatchInputs;
  for (long i = 0; i < nFrames; ++i) {
    narrow.append(narrowParts[size_t(i)]);
    wide.append(wideParts[size_t(i)]);
    brow.append(browParts[size_t(i)]);
    narrowParts[size_t(i)] = Dataset();
    wideParts[size_t(i)] = Dataset();
    browParts[size_t(i)] = Dataset();
  }
  std::fprintf(stderr, "networks: %zu mouth samples, %zu brow samples\n", narrow.size(), brow.size());

  struct Job {
    const char* name;
    const Dataset* data;
    uint32_t seed;
    velmora::NeuralNetwork3 net;
    float loss = 0;
  };
  Job jobs[] = {{"mmode32_bin", &narrow, kSeed + 1, {}},
                {"mmode33_bin", &wide, kSeed + 2, {}},
                {"bmode23_bin", &brow, kSeed + 3, {}},
                {"bmode24_bin", &brow, kSeed + 4, {}}};
  parallelFor(4, [&](long j, int) {
    TrainOptions t;
    t.epochs = options.epochs;
    t.seed = jobs[j].seed;
    jobs[j].loss = trainNetwork(*jobs[j].data, t, &jobs[j].net);
    std::fprintf(stderr, "networks: %s trained, loss %.4f\n", jobs[j].name, double(jobs[j].loss));
  });
  for (Job& j : jobs) {
    if (velmora::writeNetworkWeights(&j.net, (kit + "/" + j.name).c_str()) != velmora::kWeightsLoaded) {
      std::fprintf(stderr, "networks: cannot write %s/%s\n", kit.c_str(), j.name);
      return 1;
    }
  }
  // The brow selector answers 0.5 everywhere (zero weights): the brow
  // search then uses model A alone.
  velmora::NeuralNetwork3 selector;
  selector.Initialize(velmora::kBrowSelectorInputs, 4, 1);
  selector.weightsReady = true;
  if (velmora::writeNetworkWeights(&selector, (kit + "/bmode20_bin").c_str()) != velmora::kWeightsLoaded) return 1;
  selector.CleanUp();

  // Validation: the stage searches on the held-out frames.
  struct Errors {
    std::vector<float> mouth, brow;
  };
  std::vector<Errors> byCondition(6);
  std::vector<float> mouthAll(heldFrames.size(), -1), browAll(2 * heldFrames.size(), -1);
  parallelFor(long(heldFrames.size()), [&](long i, int) {
    thread_local velmora::NeuralNetwork3 nets[3];
    thread_local bool loaded = false;
    if (!loaded) {
      const char* names[3] = {"mmode32_bin", "mmode33_bin", "bmode23_bin"};
      const int inputs[3] = {velmora::kMouthGridInputs, velmora::kMouthGridInputs, velmora::kBrowPatchInputs};
      for (int k = 0; k < 3; ++k) {
        nets[k].Initialize(inputs[k], 4, 1);
        nets[k].LoadWeightsi((kit + "/" + names[k]).c_str());
      }
      loaded = true;
    }
    const FrameSample& s = *heldFrames[size_t(i)];
    const Point m = searchMouth(s.frame, &nets[0], &nets[1]);
    Point b1, b2;
    searchBrows(s.frame, &nets[2], &b1, &b2);
    const float d = s.truth.eyeDistance;
    mouthAll[size_t(i)] = 100.0f * eyeDistance(m, s.truth.mouth) / d;
    if (std::getenv("NETWORKS_DEBUG")) {
      const float L = eyeDistance(s.frame.eye1, s.frame.eye2);
      const float mx = (s.frame.eye1.x + s.frame.eye2.x) / 2, my = (s.frame.eye1.y + s.frame.eye2.y) / 2;
      std::fprintf(stderr, "mouth true (%.3f %.3f) found (%.3f %.3f) L %.3f\n", double((s.truth.mouth.x - mx) / L),
                   double((s.truth.mouth.y - my) / L), double((m.x - mx) / L), double((m.y - my) / L), double(L));
    }
    browAll[2 * size_t(i)] = 100.0f * eyeDistance(b1, s.truth.brow1) / d;
    browAll[2 * size_t(i) + 1] = 100.0f * eyeDistance(b2, s.truth.brow2) / d;
  });
  std::string report;
  char line[512];
  report += "# Network validation\n\n";
  std::snprintf(line, sizeof line,
                "Written by `networks_train` (seed %u). %zu faces of %zu photos, %zu faces of whole identities "
                "held out (tools/networks/split.txt); %zu training frames, %zu validation frames made from the "
                "finder's eye points.\n\n",
                kSeed, faces.size(), photos.size(), held, trainFrames.size(), heldFrames.size());
  report += line;
  report += "Errors in percent of the labelled eye distance, found by the stage's own search with the trained "
            "networks on held-out identities.\n\n";
  report += "| network | condition | frames | median | 90th percentile | peak |\n|---|---|---|---|---|---|\n";
  for (const char* c : conditions) {
    std::vector<float> mouth, brows;
    for (size_t i = 0; i < heldFrames.size(); ++i) {
      if (heldFrames[i]->condition != c) continue;
      mouth.push_back(mouthAll[i]);
      brows.push_back(browAll[2 * i]);
      brows.push_back(browAll[2 * i + 1]);
    }
    const Percentiles pm = percentiles(mouth), pb = percentiles(brows);
    std::snprintf(line, sizeof line, "| mmode32 + mmode33 (mouth centre) | %s | %zu | %.1f | %.1f | %.1f |\n", c,
                  pm.count, double(pm.median), double(pm.p90), double(pm.peak));
    report += line;
    std::snprintf(line, sizeof line, "| bmode23 (brow point) | %s | %zu | %.1f | %.1f | %.1f |\n", c, pb.count / 2,
                  double(pb.median), double(pb.p90), double(pb.peak));
    report += line;
  }
  std::snprintf(line, sizeof line, "\nTraining losses (cross-entropy): mmode32 %.4f, mmode33 %.4f, bmode23 %.4f, "
                "bmode24 %.4f. bmode20 (the brow selector) has zero weights: it answers 0.5, so the brow search "
                "uses bmode23 alone. Run time %.0f s.\n",
                double(jobs[0].loss), double(jobs[1].loss), double(jobs[2].loss), double(jobs[3].loss),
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
