// The split into training and validation (tools/cascades/split.txt): whole
// identities of the face photos and whole face-free photos are held out.
// A training run for choosing thresholds also leaves out a tuning part of
// the training side, again whole identities and whole photos.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/cascades/training_photos.h"

namespace cascades {

enum class Side { kTraining, kTuning, kHeldOut, kNone };

struct Split {
  std::vector<std::string> faceIdentities;
  std::vector<std::string> drawings;  // identities left out of both sides
  int gridOneIn = 0;     // of the aligned grid faces "sk_lfw_subset_N": N % this == 0
  int noFaceOneIn = 0;   // of the face-free photos, by a hash of the stem
  int tuneOneIn = 0;     // of the training side's identities and face-free photos, by another hash
  bool heldFace(const std::string& stem) const;
  bool isDrawing(const std::string& stem) const;
  bool heldNoFace(const std::string& stem) const;
  // The side of a face photo or a face-free photo; kTuning only when
  // tuning, else those photos are on the training side.
  Side faceSide(const std::string& stem, bool tuning) const;
  Side noFaceSide(const std::string& stem, bool tuning) const;
};

Split readSplit(const std::string& path);

// The labelled face photos of one side (faces.tsv and ppm/ of the work
// folder).
std::vector<LabelledPhoto> readFacePhotos(const std::string& work, const Split& split, Side side, bool tuning);

// Calls visit with the stem and photo of every readable face-free photo of
// one side (ppm-nofaces/ of the work folder), in the order of the stems.
void forEachNoFacePhoto(const std::string& work, const Split& split, Side side, bool tuning,
                        const std::function<void(const std::string& stem, Photo& photo)>& visit);

}  // namespace cascades
