// Kept decoded templates (template_cache.h): a short list of entries by
// path with the bytes of the file each was read from. Images are read through a
// container reader each, on threads of their own.
#include "facekit/synth/template_cache.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "facekit/synth/container_io.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/template_container.h"
#include "facekit/synth/vlm_image.h"

namespace velmora {
namespace {

// Files up to this size are kept with their bytes; larger ones are read
// for their build and not kept.
constexpr long kMaxKeptFileBytes = long(4) << 20;

// The whole file, when it opens and is at most kMaxKeptFileBytes long.
bool fileBytes(const char* path, std::vector<unsigned char>* out) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  const int64_t size = openFileSize(f);
  bool ok = size >= 0 && size <= kMaxKeptFileBytes;
  if (ok) {
    out->resize(size_t(size));
    ok = std::fread(out->data(), 1, out->size(), f) == out->size();
  }
  std::fclose(f);
  return ok;
}

// A kept template with the bytes of the file it was read from: it is used
// while the file holds the same bytes.
struct Entry {
  std::string path;
  std::vector<unsigned char> file;
  size_t bytes;
  std::shared_ptr<const DecodedTemplate> decoded;
};

std::vector<Entry> g_entries;
size_t g_bytes = 0;

void drop(size_t k) {
  g_bytes -= g_entries[k].bytes;
  g_entries.erase(g_entries.begin() + long(k));
}

size_t imageBytes(const vlmimg_st& image) {
  return size_t(image.width) * size_t(image.height) * sizeof(uint32_t);
}

bool readTexels(mkovrData& container, int slot, vlmimg_st* out) {
  unsigned char* rgb = nullptr;
  unsigned w = 0, h = 0;
  if (container.getImage(slot, &rgb, &w, &h) != 0) return false;
  const bool ok = VLMImgInit(out, int(w), int(h), nullptr) != 0;
  if (ok) {
    const int64_t n = int64_t(w) * h;
    for (int64_t k = 0; k < n; ++k)
      out->data[k] = packRGBA(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 255);
  }
  std::free(rgb);
  return ok;
}

bool sameSize(const vlmimg_st& a, const vlmimg_st& b) {
  return a.width == b.width && a.height == b.height;
}

// The container's images 0 to 3, all of one size, each read through a
// reader of its own and decoded on a thread of its own. The planes image,
// the largest by far, is taken first, so the small ones share the other
// threads meanwhile.
bool readImages(const char* path, DecodedTemplate* t) {
  const int slots[4] = {kTemplatePlanes, kTemplatePicture, kTemplateSampleMask, kTemplateBlendMask};
  vlmimg_st* images[4] = {&t->planes, &t->picture, &t->sampling, &t->blend};
  bool read[4] = {false, false, false, false};
  parallelRows(4, 1, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      mkovrData container;
      read[k] = container.openFile(path) == 0 && readTexels(container, slots[k], images[k]);
    }
  });
  if (!read[0] || !read[1] || !read[2] || !read[3]) {
    std::fprintf(stderr, "template %s: one of images 0 to 3 is missing or unreadable\n", path);
    return false;
  }
  if (!sameSize(t->picture, t->sampling) || !sameSize(t->picture, t->blend) ||
      !sameSize(t->picture, t->planes)) {
    std::fprintf(stderr, "template %s: images 0 to 3 differ in size\n", path);
    return false;
  }
  return true;
}

}  // namespace

DecodedTemplate::~DecodedTemplate() {
  VLMImgFree(&planes);
  VLMImgFree(&picture);
  VLMImgFree(&blend);
  VLMImgFree(&sampling);
}

std::shared_ptr<const DecodedTemplate> decodedTemplate(const char* path) {
  std::vector<unsigned char> before;
  const bool known = fileBytes(path, &before);
  for (size_t k = 0; k < g_entries.size(); ++k) {
    if (g_entries[k].path != (path ? path : "")) continue;
    if (known && g_entries[k].file == before) return g_entries[k].decoded;
    drop(k);
    break;
  }
  auto t = std::make_shared<DecodedTemplate>();
  if (VLMReadMFT(&t->mft, path) != 0 || !readImages(path, t.get())) return nullptr;
  // Kept only when the file did not change while it was read, and it fits.
  std::vector<unsigned char> after;
  const size_t bytes = imageBytes(t->planes) + imageBytes(t->picture) + imageBytes(t->blend) +
                       imageBytes(t->sampling);
  if (known && fileBytes(path, &after) && after == before &&
      g_bytes + bytes <= kTemplateCacheBytes) {
    g_entries.push_back(Entry{path, std::move(before), bytes, t});
    g_bytes += bytes;
  }
  return t;
}

void releaseTemplateCache() {
  g_entries.clear();
  g_bytes = 0;
}

}  // namespace velmora
