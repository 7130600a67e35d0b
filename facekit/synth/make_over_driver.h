// The make-over driver: reads one template container (template_container.h,
// mft_text.h), runs the make-over (make_over.h) of the work area's face
// texture onto it and hands back, in the work area, the made-over texture,
// the moved feature points and the template's three planes.
//
// Texels in the work area are words in red, green, blue, alpha memory order
// (vlmimg_st's); rows bottom-up; points normalised 0..1 with y upwards.
#pragma once

#include <cstdint>

#include "facekit/synth/vlm_types.h"

namespace velmora {

// The work area handed from model building to the make-over and back.
struct tmpfiles {
  int count[kFeatGroups];
  float points[kFeatGroups][kFeatGroupPoints][2];
  float rightEye[2], leftEye[2], mouth[2];
  uint32_t* inputTexture;     // textureWidth x textureHeight texels
  int madeWidth, madeHeight;  // size of the made-over template picture
  int planeWidth, planeHeight;
  int textureWidth, textureHeight;
  uint32_t* outputTexture;    // textureWidth x textureHeight texels
  uint8_t* facePlane;         // planeWidth x planeHeight bytes each
  uint8_t* depthPlane;
  uint8_t* torsoPlane;
};

// The make-over modes that run; the others do nothing.
constexpr int kMakeOverModeFirst = 2;
constexpr int kMakeOverModeLast = 4;

// requires: area's counts within 0..12, its texture sizes (a size of 0 or
//           below means 512) matching its buffers, all of them distinct;
//           outPath unused (null).
// ensures:  1 and the area filled: the output texture, the three planes,
//           the made-over size and every group's points (the area's counts
//           kept) in the texture's frame. 0, the area unchanged, when the
//           mode does not run, the container cannot be opened or its
//           feature text is refused, one of images 0 to 3 is missing or
//           their sizes differ, a count lies outside its array, the
//           make-over fails or memory is short.
int VlMakeOverDir(int mode, unsigned flags, const char* templatePath, const char* outPath,
                  tmpfiles* area);
int VlMakeOverPath(int mode, unsigned flags, const char* templatePath, const char* outPath,
                   tmpfiles* area);

}  // namespace velmora
