// Training samples and the searches of the mouth pair and the brow models:
// the targets derived from the landmarks in face-frame units, candidates
// around them and over the search grids, and the stage's own search run
// with trained networks for the validation.
#pragma once

#include <random>

#include "tools/networks/face_samples.h"
#include "tools/networks/network_trainer.h"

namespace networks {

// The labelled truth of one face in face-frame units.
struct FaceTruth {
  Point eye1, eye2;  // eye centres (first: the larger x of the picture)
  Point mouth;
  Point brow1, brow2;  // where each brow crosses the normal of the frame's eye line through the eye point
  float browT[2];      // the same as distances along the normal, frame units
  Point chin;
  float eyeDistance;
};

// requires: square units landmarks of the face of frame.
FaceTruth faceTruth(const Frame& frame, const Landmarks& squarePoints);

// Mouth pair: base offsets of the search and its candidates.
constexpr float kMouthAlpha0 = -0.0043494f, kMouthBeta0 = -1.10091f;

// Adds candidates over the search area and near the truth to the narrow and
// wide sets (targets peak at the labelled mouth).
void addMouthSamples(const Frame& frame, const FaceTruth& truth, int count, std::mt19937& rng, Dataset* narrow,
                     Dataset* wide);
// One group of candidates of the stage's own search on one frame, for
// ranking the candidates of a photo against each other: coarseCount of the
// coarse grid's nodes and fineCount of the fine grid about the coarse node
// nearest the truth (each drawn without repeats), the same candidate added
// to both sets, targets peaking at the labelled mouth.
// requires: coarseCount <= 42, fineCount <= 35.
void addMouthGroup(const Frame& frame, const FaceTruth& truth, int coarseCount, int fineCount, std::mt19937& rng,
                   Dataset* narrow, Dataset* wide);
// The stage's coarse and fine search; the mouth point in frame units.
Point searchMouth(const Frame& frame, velmora::NeuralNetwork3* narrow, velmora::NeuralNetwork3* wide);

// Brow models: candidates i = 0 .. 28 steps of 1/256 along each eye's normal.
void addBrowSamples(const Frame& frame, const FaceTruth& truth, Dataset* data);
// The stage's search with the selector's blend weight 0 (model A alone);
// the two brow points in frame units.
void searchBrows(const Frame& frame, velmora::NeuralNetwork3* model, Point* brow1, Point* brow2);

}  // namespace networks
