// The face kit's log tags, one per stage, so any file of the kit can include
// the headers of several stages. The synthesis facade and the playback
// classes report their failures under "VLI" (facekit/synth/log.h); the finder
// reports refused cascade files under "finder".
#pragma once

namespace velmora {

constexpr const char* kLogTagSynth = "VLI";
constexpr const char* kLogTagFinder = "finder";

}  // namespace velmora
