/*
 * Keeps sheet frames by name and remembers, per description file, which names it supplied, so a
 * sheet can be taken out again as a whole. load() reads the description and finds its picture, and
 * registers frames and aliases only after both have loaded, so a failure leaves the registered
 * names unchanged. A name belongs to one file at most: whoever registers it last takes it from the
 * file that had it before.
 */
#include "platform/engine/sprite_frame_cache.h"

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/property_list.h"
#include "platform/engine/sprite_sheet.h"
#include "platform/engine/texture_cache.h"

namespace engine {

namespace {
const char kTag[] = "SpriteFrameCache";
}

SheetFrame* SheetFrame::create(const std::string& name, Texture2D* texture, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize) {
  auto* frame = new SheetFrame(name, rect);
  frame->texture_ = texture;
  frame->setRotated(rotated);
  frame->setOffset(offset);
  frame->setOriginalSize(originalSize);
  frame->autorelease();
  return frame;
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
  // Held by pointer and not destroyed at exit, so the cache releases no frames or textures during
  // static destruction.
  static SpriteFrameCache* instance = new SpriteFrameCache();
  return instance;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return load(plist, ""); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
  return load(plist, textureFile);
}

bool SpriteFrameCache::load(const std::string& plist, const std::string& textureFile) {
  FileUtils* files = FileUtils::getInstance();
  std::string path = files->fullPathForFilename(plist);
  PlistValue root;
  SpriteSheetInfo sheet;
  std::string error;
  if (path.empty() || !readPropertyListFile(path, &root, &error) || !readSpriteSheet(root, &sheet, &error)) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "sheet '%s': %s", plist.c_str(),
                      path.empty() ? "not found" : error.c_str());
    return false;
  }
  std::string picture = textureFile;
  if (picture.empty()) {
    // Without a slash find_last_of() gives npos, and npos + 1 wraps to 0, so the directory is
    // empty.
    std::string directory = path.substr(0, path.find_last_of('/') + 1);
    if (!sheet.textureFileName.empty()) {
      picture = directory + sheet.textureFileName;
    } else {
      // For a/cats.plist this gives a/cats.png; a path without that ending just gets .png added.
      // The size test keeps size() - 6 from wrapping.
      picture = path.substr(0, path.size() - (path.size() >= 6 && path.compare(path.size() - 6, 6, ".plist") == 0
                                                  ? 6 : 0)) + ".png";
    }
  }
  Texture2D* texture = TextureCache::getInstance()->addImage(picture);
  if (!texture) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "sheet '%s': picture '%s' cannot be loaded", plist.c_str(),
                      picture.c_str());
    return false;
  }
  // If sheets A and B both name a frame cat and B loads last, removing A leaves B's frame in
  // place.
  auto claim = [&](const std::string& name, SheetFrame* frame) {
    // The name now belongs to this description alone.
    for (auto& other : namesByFile_) other.second.erase(name);
    namesByFile_[path].insert(name);
    frames_[name] = frame;
  };
  for (const SheetFrameInfo& info : sheet.frames) {
    SheetFrame* frame = SheetFrame::create(info.name, texture, info.rect, info.rotated, info.offset, info.originalSize);
    claim(info.name, frame);
    for (const std::string& alias : info.aliases) claim(alias, frame);
  }
  return true;
}

void SpriteFrameCache::addSpriteFrame(SheetFrame* frame, const std::string& name) {
  if (!frame) return;
  // A frame added by hand belongs to no description.
  for (auto& file : namesByFile_) file.second.erase(name);
  frames_[name] = frame;
}

SheetFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
  auto found = frames_.find(name);
  if (found == frames_.end()) {
    android_log_print(ANDROID_LOG_WARN, kTag, "no frame '%s'", name.c_str());
    return nullptr;
  }
  // The cache keeps its own reference; a caller that stores the frame must retain it, since a
  // removal may free it.
  return found->second.get();
}

// The name may stay in its file's set without effect, since registering it again clears it from
// the sets first. Aliases of the same frame stay registered.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
  // Sets are keyed by the resolved path, so the file must still resolve as it did on loading.
  std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
  auto names = namesByFile_.find(path);
  if (names == namesByFile_.end()) return;
  // Names a later sheet took over are no longer in this set.
  for (const std::string& name : names->second) frames_.erase(name);
  namesByFile_.erase(names);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
  // A frame under several names (aliases) is held once per name.
  std::map<const SheetFrame*, unsigned> cacheHolds;
  for (const auto& entry : frames_) ++cacheHolds[entry.second.get()];
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (it->second->getReferenceCount() == cacheHolds[it->second.get()]) {
      it = frames_.erase(it);
    } else {
      ++it;
    }
  }
}

void SpriteFrameCache::removeSpriteFrames() {
  frames_.clear();
  namesByFile_.clear();
}

SpriteFrame* resolveSpriteFrame(const std::string& name) {
  return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

void purgeCachedData() {
  // Frames hold their textures, so they go first; a dropped frame has let go of its texture by the
  // time the texture cache looks for unused ones.
  SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
  TextureCache::getInstance()->removeUnusedTextures();
}

}  // namespace engine
