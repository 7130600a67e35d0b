// Face models built on the character templates through the synthesis
// facade, as the capture scene builds them (mode 4, 512 x 512 textures),
// with the analysis of model building set to the drawn stand-in face's
// record or to the kit's own analysis.
#pragma once

#include <string>

namespace velmora {
namespace templates {

// ensures: model building's analysis hands out the stand-in face's record
//          (synthetic_face.h) for any photo.
void useStandInAnalysis();
// ensures: model building's analysis is the kit's (synth_param_main.h).
void useKitAnalysis();

// The kit's analysis run once on a photo, outside model building.
enum class KitAnalysis { kFound, kNoFace, kResourceMissing };
KitAnalysis runKitAnalysis(const std::string& packagedRoot, const unsigned char* rgb, int w, int h);

// requires: rgb holds w x h x 3 bytes, rows from the top; packagedRoot the
//           staged root (res, narikiri, comparts).
// ensures:  0 with *model a new face model container (release it with
//           VlSynth::DestroyFaceBin), else the facade's code.
int buildTemplateModel(const std::string& packagedRoot, const std::string& templateName,
                       unsigned char* rgb, int w, int h, void** model);

// Model building copies the analysis's parts into the model record with all
// 32 point slots of each, and the analysis leaves the slots beyond a part's
// count unwritten (malloc'd memory); the playback refuses a record with a
// non-finite number anywhere, those slots included. These two let the test
// name that fault and the previews show the faces in spite of it.
//
// ensures: true when a point slot beyond its segment's count (the eyelid
//          values of segments 16 and 17 aside) holds a non-finite number.
bool undefinedSlotsNotFinite(void* model);
// ensures: every point slot beyond its segment's count (eyelid values
//          aside) set to 0 in model's record.
void clearUndefinedSlots(void* model);

}  // namespace templates
}  // namespace velmora
