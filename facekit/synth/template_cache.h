// Decoded character templates kept by path for later builds: the feature
// text as read (mft_text.h) and images 0 to 3 of the container widened to
// texels (red, green, blue, alpha 255; rows bottom-up, as vlm_types.h).
//
// An entry is used only while the file still holds the bytes it was read
// from (the file is read and compared at every use: a few tens of
// kilobytes); otherwise, or when the file is gone, it is dropped and the
// file decoded again. Entries are kept while they fit kTemplateCacheBytes;
// a template that does not fit, or a file above 4 MiB, is decoded for its
// build and not kept. Not re-entrant: one synthesis at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "facekit/synth/mft_text.h"
#include "facekit/synth/vlm_types.h"

namespace velmora {

// Most bytes of kept images: two templates of 512 x 512. A capture builds
// each of its templates once, so only a later capture of the same
// templates (or a tool building one template again and again) finds them;
// more would hold memory through the whole capture for little.
constexpr size_t kTemplateCacheBytes = size_t(8) << 20;

struct DecodedTemplate {
  MftTemplate mft;
  vlmimg_st planes{}, picture{}, blend{}, sampling{};  // slots 0, 1, 2, 3
  ~DecodedTemplate();
};

// ensures: the decoded template of path (kept or read now; shared, so it
//          stays valid while the caller holds it), or null when the
//          container cannot be opened, its feature text is refused, one of
//          images 0 to 3 is missing or unreadable or their sizes differ (the
//          reason on the error stream).
std::shared_ptr<const DecodedTemplate> decodedTemplate(const char* path);

// ensures: every kept template dropped.
void releaseTemplateCache();

}  // namespace velmora
