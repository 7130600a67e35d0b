/*
 * Sorts a frame's recorded quads into those a kept picture can supply and those to draw live.
 * plan() measures every command's footprint and still count, tries reuse() against picture_, and
 * falls back to gather() to choose a new picture, with changedRegions() limiting how much of it is
 * repainted. It then stores the commands in last_ and lastByLook_, from which the next call counts
 * still frames, so it must run once per frame, in frame order. Nothing is drawn here: the caller
 * carries out the returned Plan.
 */
#include "platform/engine/retained_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// The rasteriser snaps corners to a fraction of a pixel; a pixel whose
// centre lies this close outside a quad's box may still be drawn.
constexpr float kSnapMargin = 1.f / 64.f;

// The longest a run of still frames is counted (no overflow in a long
// session; only the comparison with kStillFrames matters).
constexpr int kStillFramesCap = 1 << 20;

// One FNV-1a round per byte. Passing the previous result back in as hash chains several fields
// into one value, so the order of the calls is part of the hash.
uint64_t mix(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

bool overlapsAny(const PixelRect& rect, const std::vector<PixelRect>& others) {
  for (const PixelRect& o : others) {
    if (rect.overlaps(o)) return true;
  }
  return false;
}

// Rectangles that overlap become the box around them until none overlap.
void mergeOverlapping(std::vector<PixelRect>* rects) {
  // Starts over after each merge because the grown box may reach a rectangle already passed. With
  // x ranges 0-2, 3-5 and 1-4 in the same rows, the first misses the second, joins the third to
  // become 0-4, and only then overlaps the second, giving 0-5. Each merge removes a rectangle, so
  // the loop ends.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects->size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects->size(); ++j) {
        if (!(*rects)[i].overlaps((*rects)[j])) continue;
        (*rects)[i] = (*rects)[i].bounds((*rects)[j]);
        rects->erase(rects->begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
}

}  // namespace

PixelRect PixelRect::bounds(const PixelRect& o) const {
  // Without these two tests the zeros of a default rectangle would pull the box to the origin;
  // changedRegions() starts its union from such a rectangle.
  if (empty()) return o;
  if (o.empty()) return *this;
  return PixelRect{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// Rectangles that do not meet give x1 < x0 or y1 < y0, which empty() reports as empty and area()
// counts as 0.
PixelRect PixelRect::intersect(const PixelRect& o) const {
  PixelRect r;
  r.x0 = std::max(x0, o.x0);
  r.y0 = std::max(y0, o.y0);
  r.x1 = std::min(x1, o.x1);
  r.y1 = std::min(y1, o.y1);
  return r;
}

// Commands that look alike must hash alike, or the lookup in stillFramesOf() would miss them. So
// an unused clip is left out here, just as looksLike() ignores it. Equal hashes prove nothing, and
// callers still compare with looksLike().
uint64_t lookHash(const DrawCommand& c) {
  uint64_t h = 14695981039346656037ull;
  h = mix(h, &c.quad, sizeof c.quad);
  h = mix(h, &c.textureSerial, sizeof c.textureSerial);
  h = mix(h, &c.textureRevision, sizeof c.textureRevision);
  h = mix(h, &c.blend.src, sizeof c.blend.src);
  h = mix(h, &c.blend.dst, sizeof c.blend.dst);
  const uint8_t flags = static_cast<uint8_t>((c.opaque ? 1 : 0) | (c.clipped ? 2 : 0));
  h = mix(h, &flags, 1);
  if (c.clipped) h = mix(h, &c.clip, sizeof c.clip);
  return h;
}

bool DrawCommand::looksLike(const DrawCommand& o) const {
  // Comparing bytes agrees with the bytewise hash: 0.0 and -0.0 count as different, which costs a
  // redraw but never a wrong pixel.
  return std::memcmp(&quad, &o.quad, sizeof quad) == 0 && textureSerial == o.textureSerial &&
         textureRevision == o.textureRevision && blend == o.blend && opaque == o.opaque && clipped == o.clipped &&
         (!clipped || clip == o.clip);
}

bool FrameSetup::operator==(const FrameSetup& o) const {
  return viewportWidth == o.viewportWidth && viewportHeight == o.viewportHeight &&
         projectionWidth == o.projectionWidth && projectionHeight == o.projectionHeight &&
         std::memcmp(clear, o.clear, sizeof clear) == 0;
}

PixelRect commandFootprint(const DrawCommand& command, const FrameSetup& setup) {
  // Without a usable projection the footprint is empty, and the divisions below are never by zero.
  if (setup.projectionWidth <= 0.f || setup.projectionHeight <= 0.f) return PixelRect();
  const float sx = static_cast<float>(setup.viewportWidth) / setup.projectionWidth;
  const float sy = static_cast<float>(setup.viewportHeight) / setup.projectionHeight;
  float minX = command.quad.corners[0].x, maxX = minX;
  float minY = command.quad.corners[0].y, maxY = minY;
  for (const QuadVertex& v : command.quad.corners) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  // Pixel i is drawn when its centre i + 0.5 lies inside; clamp before
  // converting so a far-off corner cannot overflow an int.
  auto firstPixel = [](float edge, int limit) {
    // An edge at 10.0 gives ceil(9.484) = 10. An edge at 10.51 also gives 10, although that
    // pixel's centre, 10.5, lies 0.01 outside: the margin takes it in.
    float p = std::ceil(edge - 0.5f - kSnapMargin);
    return static_cast<int>(std::min(std::max(p, 0.f), static_cast<float>(limit)));
  };
  auto endPixel = [](float edge, int limit) {
    // One past the last pixel, as the rectangle is half open: an edge at 20.0 gives floor(19.516)
    // + 1 = 20, so pixel 19 is the last.
    float p = std::floor(edge - 0.5f + kSnapMargin) + 1.f;
    return static_cast<int>(std::min(std::max(p, 0.f), static_cast<float>(limit)));
  };
  PixelRect rect;
  rect.x0 = firstPixel(minX * sx, setup.viewportWidth);
  rect.x1 = endPixel(maxX * sx, setup.viewportWidth);
  rect.y0 = firstPixel(minY * sy, setup.viewportHeight);
  rect.y1 = endPixel(maxY * sy, setup.viewportHeight);
  if (command.clipped) rect = rect.intersect(command.clip);
  return rect;
}

void RetainedFrame::reset() {
  setup_ = FrameSetup();
  framesSinceGather_ = 0;
  picture_.clear();
  last_.clear();
  lastByLook_.clear();
}

// Looks are matched wherever they stood in the previous frame, so a change of order alone does not
// restart a count. Each old entry can be claimed once: if one quad becomes two identical ones, one
// inherits the count and the other starts at 0.
std::vector<int> RetainedFrame::stillFramesOf(const std::vector<DrawCommand>& commands) const {
  std::vector<int> still(commands.size(), 0);
  std::vector<uint8_t> matched(last_.size(), 0);
  for (size_t i = 0; i < commands.size(); ++i) {
    auto range = lastByLook_.equal_range(lookHash(commands[i]));
    for (auto it = range.first; it != range.second; ++it) {
      const size_t j = it->second;
      if (matched[j] || !last_[j].command.looksLike(commands[i])) continue;
      matched[j] = 1;
      still[i] = std::min(last_[j].stillFrames + 1, kStillFramesCap);
      break;
    }
  }
  return still;
}

// Walks the frame with next at the picture's first quad not yet found. A quad that matches but
// overlaps an earlier live one becomes live itself and can block later ones. On failure kept is
// left partly marked, and plan() clears it.
bool RetainedFrame::reuse(const std::vector<DrawCommand>& commands, const std::vector<PixelRect>& footprints,
                          std::vector<uint8_t>* kept) const {
  std::vector<PixelRect> live;
  size_t next = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (next < picture_.size() && commands[i].looksLike(picture_[next]) && !overlapsAny(footprints[i], live)) {
      (*kept)[i] = 1;
      ++next;
    } else if (!footprints[i].empty()) {
      live.push_back(footprints[i]);
    }
  }
  return next == picture_.size();
}

double RetainedFrame::gather(const std::vector<DrawCommand>& commands, const std::vector<PixelRect>& footprints,
                             const std::vector<int>& stillFrames, std::vector<uint8_t>* kept) const {
  std::vector<PixelRect> live;
  int64_t covered = 0;
  for (size_t i = 0; i < commands.size(); ++i) {
    const bool qualifies = stillFrames[i] >= kStillFrames && !commands[i].textureIsTarget;
    if (qualifies && !overlapsAny(footprints[i], live)) {
      (*kept)[i] = 1;
      // Overlapping quads are counted in full, so two layers that each fill the frame buffer give
      // a share of 2. plan() sums keptArea the same way, which keeps the two comparable.
      covered += footprints[i].area();
    } else if (!footprints[i].empty()) {
      live.push_back(footprints[i]);
    }
  }
  const double area = static_cast<double>(setup_.viewportWidth) * static_cast<double>(setup_.viewportHeight);
  return area > 0 ? static_cast<double>(covered) / area : 0.0;
}

bool RetainedFrame::changedRegions(const std::vector<DrawCommand>& old, std::vector<PixelRect>* changed) const {
  std::vector<PixelRect>& regions = *changed;
  regions.clear();
  auto addFootprint = [&](const DrawCommand& c) {
    const PixelRect r = commandFootprint(c, setup_);
    if (!r.empty()) regions.push_back(r);
  };
  std::vector<uint64_t> oldLooks(old.size());
  for (size_t k = 0; k < old.size(); ++k) oldLooks[k] = lookHash(old[k]);
  // Each new quad takes the first old one after the last match that looks
  // the same; the old ones skipped over and the new ones without a match
  // are what changed.
  size_t next = 0;
  // For old A B C and new A C D, A matches, C skips B and so reports it as gone, and D finds
  // nothing and is reported as new. An unmatched quad leaves next where it was, so later quads can
  // still match.
  for (const DrawCommand& now : picture_) {
    const uint64_t look = lookHash(now);
    size_t k = next;
    while (k < old.size() && !(oldLooks[k] == look && old[k].looksLike(now))) ++k;
    if (k == old.size()) {
      addFootprint(now);
      continue;
    }
    for (; next < k; ++next) addFootprint(old[next]);
    next = k + 1;
  }
  for (; next < old.size(); ++next) addFootprint(old[next]);

  mergeOverlapping(&regions);
  if (regions.size() > kMaxRepaintRegions) {
    PixelRect all;
    for (const PixelRect& r : regions) all = all.bounds(r);
    regions.assign(1, all);
  }
  // The regions are disjoint by now, so no pixel is counted twice.
  int64_t covered = 0;
  for (const PixelRect& r : regions) covered += r.area();
  const double area = static_cast<double>(setup_.viewportWidth) * static_cast<double>(setup_.viewportHeight);
  if (static_cast<double>(covered) < kRepaintShare * area) return true;
  regions.clear();
  return false;
}

RetainedFrame::Plan RetainedFrame::plan(const std::vector<DrawCommand>& commands, const FrameSetup& setup) {
  // A picture drawn with another size, projection or clear colour cannot be reused, and the still
  // counts restart with it.
  if (setup != setup_) {
    reset();
    setup_ = setup;
  }
  Plan plan;
  plan.kept.assign(commands.size(), 0);
  std::vector<PixelRect> footprints(commands.size());
  for (size_t i = 0; i < commands.size(); ++i) footprints[i] = commandFootprint(commands[i], setup_);
  const std::vector<int> still = stillFramesOf(commands);

  bool reused = !picture_.empty() && reuse(commands, footprints, &plan.kept);
  // A picture made early holds what had stood still by then: every
  // kStillFrames frames it takes in what has stood still since.
  if (reused && ++framesSinceGather_ >= kStillFrames) {
    framesSinceGather_ = 0;
    int64_t keptArea = 0;
    for (size_t i = 0; i < commands.size(); ++i) keptArea += plan.kept[i] ? footprints[i].area() : 0;
    std::vector<uint8_t> more(commands.size(), 0);
    const double area = static_cast<double>(setup_.viewportWidth) * static_cast<double>(setup_.viewportHeight);
    // gather() returns a share, so it is scaled back to pixels. If a new choice would cover no
    // more than the present picture, that one stays; otherwise the branch below builds a new one.
    reused = gather(commands, footprints, still, &more) * area <= static_cast<double>(keptArea);
  }
  if (reused) {
    plan.usePicture = true;
  } else {
    framesSinceGather_ = 0;
    std::vector<DrawCommand> old;
    // Leaves picture_ empty, so if too little qualifies there is no picture to try next frame,
    // while old still describes what the texture holds.
    old.swap(picture_);
    std::fill(plan.kept.begin(), plan.kept.end(), 0);
    if (gather(commands, footprints, still, &plan.kept) >= kWorthwhileShare) {
      plan.redraw = plan.usePicture = true;
      for (size_t i = 0; i < commands.size(); ++i) {
        if (!plan.kept[i]) continue;
        picture_.push_back(commands[i]);
        // The pointer is only good for this frame; later comparisons go by serial and revision.
        picture_.back().texture = nullptr;
      }
      // What changed may touch no pixel (quads clipped away): then the
      // picture in the texture is already the new one.
      if (!old.empty() && changedRegions(old, &plan.repaint)) plan.redraw = !plan.repaint.empty();
    } else {
      std::fill(plan.kept.begin(), plan.kept.end(), 0);
    }
  }

  // lastByLook_ holds indexes into last_, so both are rebuilt together, and only after
  // stillFramesOf() has read the old ones.
  last_.clear();
  lastByLook_.clear();
  last_.reserve(commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    last_.push_back({commands[i], still[i]});
    last_.back().command.texture = nullptr;
    lastByLook_.emplace(lookHash(commands[i]), i);
  }
  return plan;
}

}  // namespace engine
