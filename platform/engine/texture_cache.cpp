#include "platform/engine/texture_cache.h"

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace engine {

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
