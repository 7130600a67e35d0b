// What later quads hide: a frame's recorded quads clipped so that no quad
// is drawn where a quad drawn after it overwrites every pixel anyway.
//
// A quad overwrites a pixel whatever lies below when it is drawn there at
// full alpha under an alpha blend (premultiplied or straight): every corner
// at alpha 255 and every texel the pixel's sample can touch at alpha 255
// (bilinear filtering reads the texel pair around the sample on each axis;
// textures clamp to their edges). coveredPixels() gives such a rectangle
// for an axis-aligned quad: pixel centres at least a snapping margin inside
// its edges, its clip applied, the texels checked through the texture's
// opacity (Texture2D::isOpaqueIn). Textures with mipmaps that are not
// opaque throughout, render targets and textures not yet in GL cover
// nothing.
//
// cutHiddenParts() then works on the frame buffer's pixels (x right, y up,
// as scissor rectangles are):
// - each quad's clip (the whole viewport when it has none) loses the
//   rectangles covered by quads after it; what is left is a few
//   rectangles, and the quad is drawn once under each that its box
//   touches. A quad with nothing left is dropped. Quads under the same
//   clip and the same covers get the same rectangles, so they still go to
//   GL together; the slivers (pieces of a few pixels) are drawn later,
//   just before the first quad that may touch them, so they do not split
//   those batches;
// - a quad that covers a large rectangle but not all of its box is drawn
//   as that core and the rim around it (each under its own scissor), so
//   the core can stand in the kept picture while only a rim lies under a
//   moving quad.
// The pixels are those of drawing the quads as recorded: a scissor only
// discards fragments, and each discarded fragment lands on a pixel that a
// later quad overwrites; the pieces of one quad are disjoint.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/retained_frame.h"

namespace engine {

// The pixels the command overwrites whatever lies below (empty when it
// cannot be shown for any).
PixelRect coveredPixels(const DrawCommand& command, const FrameSetup& setup);

// coveredPixels() of the quads of a frame, kept for the next frame: a
// quad that looks the same (DrawCommand::looksLike) under the same frame
// setup covers the same pixels, its texture still in GL.
class CoverCache {
 public:
  PixelRect coverOf(const DrawCommand& command, const FrameSetup& setup);
  // Forgets the quads not asked about since the last call.
  void endFrame();

 private:
  struct Entry {
    DrawCommand look;
    PixelRect cover;
    bool asked;
  };
  FrameSetup setup_;
  std::unordered_multimap<uint64_t, Entry> entries_;
};

// Replaces the commands by the same quads clipped to what stays visible
// (see above); their textures are those of the commands given.
void cutHiddenParts(std::vector<DrawCommand>* commands, const FrameSetup& setup, CoverCache* covers);

}  // namespace engine
