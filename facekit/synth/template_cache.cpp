// Kept decoded templates (template_cache.h): a short list of entries by
// path with the file identity each was read with. Images are read through a
// container reader each, on threads of their own.
#include "facekit/synth/template_cache.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/template_container.h"
#include "facekit/synth/vlm_image.h"

namespace velmora {
namespace {

// What says a file is still the one that was read.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  int64_t modifiedSeconds, modifiedNanoseconds;
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modifiedSeconds == o.modifiedSeconds && modifiedNanoseconds == o.modifiedNanoseconds;
  }
};

bool identityOf(const char* path, FileIdentity* out) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return false;
  *out = FileIdentity{st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec),
                      int64_t(st.st_mtim.tv_nsec)};
  return true;
}

struct Entry {
  std::string path;
  FileIdentity identity;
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

// The container's images 1, 3, 2 and 0, all of one size, each read through
// a reader of its own and decoded on a thread of its own.
bool readImages(const char* path, DecodedTemplate* t) {
  const int slots[4] = {kTemplatePicture, kTemplateSampleMask, kTemplateBlendMask, kTemplatePlanes};
  vlmimg_st* images[4] = {&t->picture, &t->sampling, &t->blend, &t->planes};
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
  FileIdentity before{};
  const bool known = identityOf(path, &before);
  for (size_t k = 0; k < g_entries.size(); ++k) {
    if (g_entries[k].path != (path ? path : "")) continue;
    if (known && g_entries[k].identity == before) return g_entries[k].decoded;
    drop(k);
    break;
  }
  auto t = std::make_shared<DecodedTemplate>();
  if (VLMReadMFT(&t->mft, path) != 0 || !readImages(path, t.get())) return nullptr;
  // Kept only when the file did not change while it was read, and it fits.
  FileIdentity after{};
  const size_t bytes = imageBytes(t->planes) + imageBytes(t->picture) + imageBytes(t->blend) +
                       imageBytes(t->sampling);
  if (known && identityOf(path, &after) && after == before &&
      g_bytes + bytes <= kTemplateCacheBytes) {
    g_entries.push_back(Entry{path, before, bytes, t});
    g_bytes += bytes;
  }
  return t;
}

void releaseTemplateCache() {
  g_entries.clear();
  g_bytes = 0;
}

}  // namespace velmora
