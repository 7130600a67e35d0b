// Training samples of the head networks: the head model set up on a face
// frame's grey 128 patch as the head fitting sets it up, chin candidates on
// the model's three chin grids (hmode0, 10, 11) and cheek candidates on its
// side grid (hmode6, 7).
#pragma once

#include <memory>
#include <random>

#include "facekit/analysis/head.h"
#include "tools/networks/face_samples.h"
#include "tools/networks/network_trainer.h"

namespace networks {

// A head model on one frame: P0 the second eye, P1 the first, P2 the mouth
// point, the template gauge as the working gauge; frameLandmarks in
// face-frame units.
struct HeadCase {
  velmora::head model;
  Landmarks points;      // face-frame units
  float trueGauge[24];   // the template with its chin and cheeks on the labels
};

// mouth: where the mouth stage puts the mouth (frame units), or null for
// the labelled mouth centre jittered as the mouth-line fit errs.
// false when the model cannot be set up.
bool setUpHead(const Frame& frame, const Landmarks& squarePoints, const float* templateGauge, const Point* mouth,
               std::mt19937& rng, HeadCase* out);

// Chin candidates: data[0..2] for the grids A, B, C.
void addChinSamples(HeadCase& c, int count, std::mt19937& rng, Dataset* data);
// Cheek candidates of both sides on the side grid.
void addCheekSamples(HeadCase& c, int count, std::mt19937& rng, Dataset* data);

// The chin search of mode 0 over t = -20 .. 32, k = -4 .. 4 (step 2) with
// the three networks; returns the error of the chin midpoint against the
// labelled chin in units of the eye distance.
float searchChin(HeadCase& c, velmora::NeuralNetwork3* n0, velmora::NeuralNetwork3* n10,
                 velmora::NeuralNetwork3* n11);
// The chin search's own mistakes on this case, for training on them: every
// candidate of the search above that scores above the candidate nearest the
// labelled chin and lies more than tolerance eye distances from that
// candidate goes into data[0..2] with its target as addChinSamples gives it;
// with most > 0 only the most highest-scoring of them, followed by the
// nearest candidate itself (the one they beat) when any was taken.
// requires: nets the three chin networks, usable; most >= 0.
// ensures:  returns the number of candidates added.
int addChinMistakes(HeadCase& c, velmora::NeuralNetwork3* const nets[3], float tolerance, int most, Dataset* data);
// A search of each cheek's offset from the labelled cheek (-0.3 .. 0.3 in
// u) with the two side networks blended equally; the mean absolute error
// of the found offset in units of the eye distance.
float searchCheeks(HeadCase& c, velmora::NeuralNetwork3* n6, velmora::NeuralNetwork3* n7);

}  // namespace networks
