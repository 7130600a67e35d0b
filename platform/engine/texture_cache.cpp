/*
 * Maps names to full paths and keeps one texture per path in a map, so two names that resolve to
 * the same file share a texture. Single loads create the texture at once. Batch loads run in three
 * steps: the calling thread reads the files, several threads decode them, and after the join the
 * calling thread alone fills the map. Raw pointers handed out are borrowed from the map's
 * reference, so a caller that keeps one must hold its own.
 */
#include "platform/engine/texture_cache.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"

namespace engine {

namespace {

// The cores this process may run on (its affinity), at least one.
unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // When the affinity can't be read the answer is 1, which makes addImages decode on the calling
  // thread alone.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// One picture to load: its file's bytes in, its pixels out.
struct Decoding {
  std::string key;
  std::string bytes;
  Image image;
  OpacityMask mask;
  std::string error;  // addImage tries again and reports it
  bool ok = false;
};

}  // namespace

TextureCache* TextureCache::getInstance() {
  static TextureCache* instance = new TextureCache();
  return instance;
}

std::string TextureCache::keyFor(const std::string& nameOrPath) const {
  return FileUtils::getInstance()->fullPathForFilename(nameOrPath);
}

Texture2D* TextureCache::addImage(const std::string& nameOrPath) {
  std::string key = keyFor(nameOrPath);
  if (key.empty()) {
    android_log_print(ANDROID_LOG_ERROR, "TextureCache", "no file '%s'", nameOrPath.c_str());
    return nullptr;
  }
  // A failed load returns before the map is written, so the map gets no null entry and the next
  // call tries the file again.
  auto found = textures_.find(key);
  if (found != textures_.end()) return found->second.get();
  std::string error;
  Texture2D* texture = Texture2D::createWithFile(key, &error);
  if (!texture) {
    android_log_print(ANDROID_LOG_ERROR, "TextureCache", "%s", error.c_str());
    return nullptr;
  }
  textures_[key] = texture;
  return texture;
}

std::vector<RefPtr<Texture2D>> TextureCache::addImages(const std::vector<std::string>& namesOrPaths) {
  // Look-ups and reads stay on this thread (the file utilities are not
  // shared); only the decoding, which touches nothing but its own job,
  // goes to the workers.
  std::vector<std::string> keys;
  std::vector<Decoding> jobs;
  for (const std::string& name : namesOrPaths) {
    keys.push_back(keyFor(name));
    const std::string& key = keys.back();
    // Skips names that don't resolve, are cached already or repeat an earlier job, so one file is
    // decoded only once per call.
    if (key.empty() || textures_.count(key) ||
        std::any_of(jobs.begin(), jobs.end(), [&](const Decoding& d) { return d.key == key; })) {
      continue;
    }
    Decoding job;
    job.key = key;
    if (FileUtils::getInstance()->readFile(key, &job.bytes)) jobs.push_back(std::move(job));
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter gives each index to exactly one thread, so the jobs need no lock; the
    // vector must not change size until the join.
    for (size_t i = next++; i < jobs.size(); i = next++) {
      jobs[i].ok = decodePng(jobs[i].bytes, &jobs[i].image, &jobs[i].error, Alpha::Premultiplied);
      if (jobs[i].ok) jobs[i].mask = opacityMaskOf(jobs[i].image);
      // Swapping with an empty string frees the compressed bytes now instead of when the whole
      // batch ends.
      std::string().swap(jobs[i].bytes);
    }
  };
  // The calling thread counts as a worker, so the loop below starts at 1: 3 jobs on 8 cores give
  // min(3, 8, 4) = 3, two threads plus this one. With no jobs nothing is started.
  const size_t workers = std::min<size_t>({jobs.size(), usableCores(), kMaxDecoders});
  std::vector<std::thread> threads;
  for (size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  for (Decoding& job : jobs) {
    if (job.ok) textures_[job.key] = Texture2D::createWithDecodedFile(job.key, std::move(job.image), std::move(job.mask));
  }
  std::vector<RefPtr<Texture2D>> textures;
  // The count check comes before operator[], which would otherwise insert an empty entry for a
  // missing key.
  for (size_t i = 0; i < namesOrPaths.size(); ++i) {
    // What could not be decoded here goes through addImage, which logs why.
    textures.emplace_back(keys[i].empty() || !textures_.count(keys[i]) ? addImage(namesOrPaths[i])
                                                                        : textures_[keys[i]].get());
  }
  return textures;
}

Texture2D* TextureCache::textureForKey(const std::string& nameOrPath) const {
  std::string key = keyFor(nameOrPath);
  auto found = textures_.find(key);
  return found == textures_.end() ? nullptr : found->second.get();
}

void TextureCache::removeTexture(Texture2D* texture) {
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second.get() == texture) {
      textures_.erase(it);
      return;
    }
  }
}

void TextureCache::removeTextureForKey(const std::string& nameOrPath) {
  std::string key = keyFor(nameOrPath);
  if (!key.empty()) textures_.erase(key);
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A count of 1 is the map's own reference; erase returns the next iterator, so the loop must
    // not advance again.
    if (it->second->getReferenceCount() == 1) {
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::removeAllTextures() { textures_.clear(); }

void TextureCache::reloadAllTextures() {
  Texture2D::invalidateAll();
}

}  // namespace engine
