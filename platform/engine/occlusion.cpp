#include "platform/engine/occlusion.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/texture.h"

namespace engine {

namespace {

// A pixel centre this far inside a quad's edge is drawn however the
// rasteriser snaps the corners (it keeps 1/256 of a pixel).
constexpr double kInsideMargin = 1.0 / 64.0;
// How far a sample may stray from where the quad's corners put it, in
// texels (the interpolation's rounding).
constexpr double kSampleMargin = 1.0 / 64.0;
// Covers smaller than this many pixels are not worth cutting other quads.
constexpr int64_t kMinCover = 4096;
// A quad covering at least this many pixels, but not its whole box, is
// drawn as its core and its rim.
constexpr int64_t kMinCore = 16384;
// A quad drawn under more rectangles than this is drawn once, under the
// box around them; the cutting gives up past kMaxWorkPieces.
constexpr size_t kMaxPieces = 4;
constexpr size_t kMaxWorkPieces = 64;
// Pieces touching at most this many pixels are slivers (CutFrame).
constexpr int64_t kSliverArea = 256;
// The most pixels left out at each end of a cover while looking for one.
constexpr int kMaxInset = 3;

// Along one axis: the pixels [first, end) whose centres lie inside the
// quad's edges (edge0 with texture coordinate coord0, edge1 with coord1, in
// pixels and in texture units) but for `trimFirst` and `trimLast` pixels at
// its ends, and the texels [texel0, texel1) their samples can touch, those
// of the first pixel, the middle one and the last.
struct Span {
  int first = 0, end = 0;
  int texel0 = 0, texel1 = 0;
  int firstTexel0 = 0, firstTexel1 = 0, middleTexel0 = 0, middleTexel1 = 0, lastTexel0 = 0, lastTexel1 = 0;
  bool empty() const { return end <= first || texel1 <= texel0; }
};

Span coveredSpan(double edge0, double edge1, double coord0, double coord1, int textureSize, int viewSize,
                 int trimFirst, int trimLast) {
  Span span;
  if (edge0 == edge1) return span;
  const double lo = std::min(edge0, edge1), hi = std::max(edge0, edge1);
  const double first = std::max(0.0, std::ceil(lo - 0.5 + kInsideMargin) + trimFirst);
  const double last = std::min(static_cast<double>(viewSize - 1), std::floor(hi - 0.5 - kInsideMargin) - trimLast);
  if (last < first) return span;
  // The texels a pixel's sample can touch: bilinear filtering reads
  // floor(s) and floor(s) + 1 around its texel coordinate s (texel i's
  // centre is i + 0.5; nearest reads one of them); clamping to the edge
  // keeps indices inside.
  auto texelsAt = [&](double pixel, int* t0, int* t1) {
    const double s = (coord0 + (pixel + 0.5 - edge0) / (edge1 - edge0) * (coord1 - coord0)) * textureSize - 0.5;
    *t0 = static_cast<int>(std::max(0.0, std::floor(s - kSampleMargin)));
    *t1 = static_cast<int>(std::min(static_cast<double>(textureSize), std::floor(s + kSampleMargin) + 2.0));
  };
  span.first = static_cast<int>(first);
  span.end = static_cast<int>(last) + 1;
  texelsAt(first, &span.firstTexel0, &span.firstTexel1);
  texelsAt(last, &span.lastTexel0, &span.lastTexel1);
  texelsAt(std::floor((first + last) / 2), &span.middleTexel0, &span.middleTexel1);
  span.texel0 = std::min(span.firstTexel0, span.lastTexel0);
  span.texel1 = std::max(span.firstTexel1, span.lastTexel1);
  return span;
}

bool isAxisAligned(const Quad& q) {
  const QuadVertex* c = q.corners;  // bottom-left, bottom-right, top-left, top-right
  return c[0].x == c[2].x && c[1].x == c[3].x && c[0].y == c[1].y && c[2].y == c[3].y && c[0].u == c[2].u &&
         c[1].u == c[3].u && c[0].v == c[1].v && c[2].v == c[3].v;
}

// The parts of `piece` outside `cover` (at most four, disjoint), appended.
void subtract(const PixelRect& piece, const PixelRect& cover, std::vector<PixelRect>* out) {
  if (!piece.overlaps(cover)) {
    out->push_back(piece);
    return;
  }
  if (cover.y0 > piece.y0) out->push_back(PixelRect{piece.x0, piece.y0, piece.x1, cover.y0});
  if (cover.y1 < piece.y1) out->push_back(PixelRect{piece.x0, cover.y1, piece.x1, piece.y1});
  const int y0 = std::max(piece.y0, cover.y0), y1 = std::min(piece.y1, cover.y1);
  if (cover.x0 > piece.x0) out->push_back(PixelRect{piece.x0, y0, cover.x0, y1});
  if (cover.x1 < piece.x1) out->push_back(PixelRect{cover.x1, y0, piece.x1, y1});
}

struct Cover {
  size_t index;
  PixelRect rect;
};

// What of `base` the covers of quads after `index` leave; false when the
// pieces grow too many to follow.
bool visiblePieces(const PixelRect& base, size_t index, const std::vector<Cover>& covers,
                   std::vector<PixelRect>* pieces) {
  pieces->assign(1, base);
  std::vector<PixelRect> next;
  for (const Cover& cover : covers) {
    if (cover.index <= index || !cover.rect.overlaps(base)) continue;
    next.clear();
    for (const PixelRect& piece : *pieces) subtract(piece, cover.rect, &next);
    pieces->swap(next);
    if (pieces->size() > kMaxWorkPieces) return false;
  }
  return true;
}

// The cut commands in drawing order, but for slivers (small pieces of a
// quad drawn under several rectangles): those wait until a quad that may
// touch them comes (or the end), so the pieces under a shared rectangle
// stay next to each other and go to GL together. A sliver only trades
// places with quads that share no pixel with it.
class CutFrame {
 public:
  explicit CutFrame(std::vector<DrawCommand>* out) : out_(out) {}
  ~CutFrame() { release(); }

  // The command as it is, touching the pixels of `box` at most.
  void add(const DrawCommand& command, const PixelRect& box) {
    releaseIfTouching(box);
    out_->push_back(command);
  }
  // The command under `clip` (inside its box).
  void addClipped(const DrawCommand& command, const PixelRect& clip, const PixelRect& box) {
    DrawCommand piece = command;
    piece.clipped = true;
    piece.clip = clip;
    const PixelRect touched = clip.intersect(box);
    if (touched.area() <= kSliverArea) {
      held_.push_back(HeldSliver{piece, touched});
      return;
    }
    add(piece, touched);
  }

 private:
  struct HeldSliver {
    DrawCommand command;
    PixelRect touched;
  };
  void releaseIfTouching(const PixelRect& box) {
    for (const HeldSliver& sliver : held_) {
      if (sliver.touched.overlaps(box)) {
        release();
        return;
      }
    }
  }
  void release() {
    for (const HeldSliver& sliver : held_) out_->push_back(sliver.command);
    held_.clear();
  }

  std::vector<DrawCommand>* out_;
  std::vector<HeldSliver> held_;
};

}  // namespace

PixelRect coveredPixels(const DrawCommand& command, const FrameSetup& setup) {
  const Texture2D* texture = command.texture;
  if (!texture || texture->isRenderTarget() || texture->getName() == 0) return PixelRect();
  if (texture->hasMipmaps() && !texture->isOpaque()) return PixelRect();
  if (command.blend != BlendFunc::premultiplied() && command.blend != BlendFunc::straightAlpha()) return PixelRect();
  for (const QuadVertex& v : command.quad.corners) {
    if (v.a != 255) return PixelRect();
  }
  if (!isAxisAligned(command.quad) || setup.projectionWidth <= 0.f || setup.projectionHeight <= 0.f) {
    return PixelRect();
  }
  const double sx = static_cast<double>(setup.viewportWidth) / setup.projectionWidth;
  const double sy = static_cast<double>(setup.viewportHeight) / setup.projectionHeight;
  const QuadVertex* c = command.quad.corners;
  // Pictures in a sheet are often translucent at their edges (or filtered
  // with the transparent gap around them): pixels at an end whose samples
  // touch a translucent texel are left out, one at a time: first on x,
  // judged along the middle row, then on y along the width left. The
  // whole rectangle is looked at once its ends are opaque.
  int trim[4] = {0, 0, 0, 0};  // at x's first and last end, y's first and last
  for (;;) {
    const Span xs = coveredSpan(c[0].x * sx, c[1].x * sx, c[0].u, c[1].u, texture->getPixelsWide(),
                                setup.viewportWidth, trim[0], trim[1]);
    const Span ys = coveredSpan(c[0].y * sy, c[2].y * sy, c[0].v, c[2].v, texture->getPixelsHigh(),
                                setup.viewportHeight, trim[2], trim[3]);
    if (xs.empty() || ys.empty()) return PixelRect();
    bool trimmed = false, stuck = false;
    auto trimUnless = [&](int end, bool opaque) {
      if (opaque) return;
      if (trim[end] >= kMaxInset) {
        stuck = true;
        return;
      }
      ++trim[end];
      trimmed = true;
    };
    trimUnless(0, texture->isOpaqueIn(xs.firstTexel0, ys.middleTexel0, xs.firstTexel1, ys.middleTexel1));
    trimUnless(1, texture->isOpaqueIn(xs.lastTexel0, ys.middleTexel0, xs.lastTexel1, ys.middleTexel1));
    if (!trimmed && !stuck) {
      trimUnless(2, texture->isOpaqueIn(xs.texel0, ys.firstTexel0, xs.texel1, ys.firstTexel1));
      trimUnless(3, texture->isOpaqueIn(xs.texel0, ys.lastTexel0, xs.texel1, ys.lastTexel1));
    }
    if (stuck) return PixelRect();  // translucent too far in
    if (trimmed) continue;
    if (!texture->isOpaqueIn(xs.texel0, ys.texel0, xs.texel1, ys.texel1)) return PixelRect();
    PixelRect rect{xs.first, ys.first, xs.end, ys.end};
    if (command.clipped) rect = rect.intersect(command.clip);
    return rect.empty() ? PixelRect() : rect;
  }
}

PixelRect CoverCache::coverOf(const DrawCommand& command, const FrameSetup& setup) {
  if (setup != setup_) {
    entries_.clear();
    setup_ = setup;
  }
  // What coveredPixels looks at besides the look.
  if (!command.texture || command.texture->getName() == 0) return PixelRect();
  const uint64_t look = lookHash(command);
  auto range = entries_.equal_range(look);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.look.looksLike(command)) {
      it->second.asked = true;
      return it->second.cover;
    }
  }
  const PixelRect cover = coveredPixels(command, setup);
  Entry entry{command, cover, true};
  entry.look.texture = nullptr;  // known by its serial; the texture may go
  entries_.emplace(look, entry);
  return cover;
}

void CoverCache::endFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.asked) {
      it = entries_.erase(it);
    } else {
      it->second.asked = false;
      ++it;
    }
  }
}

void cutHiddenParts(std::vector<DrawCommand>* commands, const FrameSetup& setup, CoverCache* cache) {
  if (setup.projectionWidth <= 0.f || setup.projectionHeight <= 0.f) return;
  std::vector<Cover> covers;
  std::vector<PixelRect> own(commands->size()), boxes(commands->size());
  for (size_t i = 0; i < commands->size(); ++i) {
    boxes[i] = commandFootprint((*commands)[i], setup);
    if (boxes[i].area() < kMinCover) continue;
    own[i] = cache->coverOf((*commands)[i], setup);
    if (own[i].area() >= kMinCover) covers.push_back(Cover{i, own[i]});
  }
  cache->endFrame();
  if (covers.empty()) return;
  const PixelRect viewport{0, 0, setup.viewportWidth, setup.viewportHeight};
  std::vector<DrawCommand> out;
  out.reserve(commands->size() + 8);
  {
    CutFrame frame(&out);
    std::vector<PixelRect> pieces, rim;
    for (size_t i = 0; i < commands->size(); ++i) {
      const DrawCommand& command = (*commands)[i];
      const PixelRect& box = boxes[i];
      if (box.empty()) continue;  // no pixel to draw
      const PixelRect base = command.clipped ? command.clip : viewport;
      if (!visiblePieces(base, i, covers, &pieces)) {
        frame.add(command, box);
        continue;
      }
      pieces.erase(
          std::remove_if(pieces.begin(), pieces.end(), [&](const PixelRect& p) { return !p.overlaps(box); }),
          pieces.end());
      if (pieces.size() == 1 && pieces[0] == base) {
        // Nothing hidden: a large cover of its own is split from its rim.
        if (own[i].area() < kMinCore || own[i] == box) {
          frame.add(command, box);
          continue;
        }
        frame.addClipped(command, own[i], box);
        rim.clear();
        subtract(box, own[i], &rim);
        for (const PixelRect& r : rim) frame.addClipped(command, r, box);
      } else if (pieces.size() <= kMaxPieces) {
        for (const PixelRect& p : pieces) frame.addClipped(command, p, box);
      } else {
        PixelRect around;
        for (const PixelRect& p : pieces) around = around.bounds(p);
        frame.addClipped(command, around, box);
      }
    }
  }
  commands->swap(out);
}

}  // namespace engine
