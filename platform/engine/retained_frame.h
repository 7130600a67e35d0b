// What a frame can take from the one before it: the quads that have stood
// still for a while, drawn once into a picture of the whole frame buffer
// and then copied, instead of being drawn again every frame.
//
// The renderer records a frame's quads in drawing order (draw commands,
// each with its texture, blend, clip and the pixels it may touch) and asks
// plan() which of them come from the kept picture. The rules keep every
// pixel:
// - A kept quad is the same, byte for byte, as the quad drawn into the
//   picture (corners, texture coordinates, colour, the texture's serial and
//   revision, blend, clip), and the frame's viewport, projection and clear
//   colour are those the picture was drawn with.
// - Drawing the picture first and the other quads ("live" ones) after it in
//   their order gives the frame's pixels when each kept quad touches no
//   pixel of a live quad drawn before it: quads without a common pixel may
//   trade places. The pixels a quad touches are bounded by its corners'
//   box in pixels (pixel centres inside, with a margin for the
//   rasteriser's rounding) cut by its clip.
// - The kept quads must appear in the frame in the picture's order; when
//   one is missing, has changed, or now lies under a live quad drawn
//   before it, the picture is drawn anew from the quads that qualify then.
// A quad qualifies for the picture when it has been drawn unchanged for
// kStillFrames frames in a row (so what moves stays live) and its texture
// is not a render target (whose contents change without a new serial).
// A picture in use takes in the quads that have come to qualify since it
// was drawn when, looked at every kStillFrames frames, they would cover
// more of the frame buffer (drawn where it changes, as below).
// The picture is only worth drawing when the quads in it cover at least
// kWorthwhileShare of the frame buffer.
// A picture drawn anew from one that is still in its texture need only be
// drawn where the two differ: the pixels of the quads that left it or came
// into it (matched old to new in order). Outside them every pixel is made
// of the same quads in the same order in both; inside them the picture is
// cleared and drawn again from every kept quad that touches them. When
// those regions cover kRepaintShare of the frame buffer or more, the whole
// picture is drawn instead; when there are none, the picture is used as it
// is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/quad.h"

namespace engine {

// A rectangle of pixels, half open: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool overlaps(const PixelRect& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  int64_t area() const { return empty() ? 0 : static_cast<int64_t>(x1 - x0) * (y1 - y0); }
  PixelRect intersect(const PixelRect& o) const;
  // The box around both (the other one when one is empty).
  PixelRect bounds(const PixelRect& o) const;
  bool operator==(const PixelRect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
  bool operator!=(const PixelRect& o) const { return !(*this == o); }
};

// One recorded quad with the state it is drawn in. What it looks like is
// everything but the texture pointer (a texture is known by its serial).
struct DrawCommand {
  Quad quad;
  Texture2D* texture = nullptr;  // kept alive by the renderer for the frame
  uint64_t textureSerial = 0;
  uint32_t textureRevision = 0;
  bool textureIsTarget = false;
  BlendFunc blend = BlendFunc::premultiplied();
  bool opaque = false;    // drawn without blending
  bool clipped = false;   // clip is the scissor rectangle when set
  PixelRect clip;
  bool looksLike(const DrawCommand& o) const;
};

// A hash of what a command looks like (everything looksLike compares).
uint64_t lookHash(const DrawCommand& command);

// The frame buffer and projection a frame is drawn with.
struct FrameSetup {
  int viewportWidth = 0, viewportHeight = 0;
  float projectionWidth = 0.f, projectionHeight = 0.f;
  float clear[4] = {0.f, 0.f, 0.f, 0.f};
  bool operator==(const FrameSetup& o) const;
  bool operator!=(const FrameSetup& o) const { return !(*this == o); }
};

// The pixels a quad may touch in the frame buffer (its clip applied).
PixelRect commandFootprint(const DrawCommand& command, const FrameSetup& setup);

class RetainedFrame {
 public:
  static constexpr int kStillFrames = 30;
  static constexpr double kWorthwhileShare = 0.25;
  static constexpr double kRepaintShare = 0.5;
  // More regions than this are drawn as the one box around them all.
  static constexpr size_t kMaxRepaintRegions = 16;

  struct Plan {
    // Draw the picture anew from the commands marked kept, before copying.
    bool redraw = false;
    // When not empty, the picture in the texture is kept and drawn anew
    // only inside these (disjoint) regions.
    std::vector<PixelRect> repaint;
    // Copy the picture, then draw the commands not marked kept.
    bool usePicture = false;
    std::vector<uint8_t> kept;  // one per command
  };

  // Decides for one frame's commands and remembers them for the next.
  Plan plan(const std::vector<DrawCommand>& commands, const FrameSetup& setup);
  // Forgets the picture (its GL object went away) but not the history.
  void dropPicture() { picture_.clear(); }
  // Forgets everything.
  void reset();

 private:
  struct Seen {
    DrawCommand command;
    int stillFrames;
  };
  std::vector<int> stillFramesOf(const std::vector<DrawCommand>& commands) const;
  bool reuse(const std::vector<DrawCommand>& commands, const std::vector<PixelRect>& footprints,
             std::vector<uint8_t>* kept) const;
  // The qualifying commands that can be drawn before the others; the
  // share of the frame buffer they cover.
  double gather(const std::vector<DrawCommand>& commands, const std::vector<PixelRect>& footprints,
                const std::vector<int>& stillFrames, std::vector<uint8_t>* kept) const;

  // Where the picture now holding `old` differs from one of picture_
  // (none when the quads that differ touch no pixel); false, with no
  // regions, when drawing the whole picture is as cheap.
  bool changedRegions(const std::vector<DrawCommand>& old, std::vector<PixelRect>* changed) const;

  FrameSetup setup_;
  std::vector<DrawCommand> picture_;  // in the picture, in drawing order
  std::vector<Seen> last_;            // the previous frame's commands
  int framesSinceGather_ = 0;         // frames the picture was used as it is
  std::unordered_multimap<uint64_t, size_t> lastByLook_;
};

}  // namespace engine
