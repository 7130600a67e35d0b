// The texture cache: one texture per picture file, keyed by its full path.
//
// addImage resolves a name through the file utilities (writable directory
// first) and gives the cached texture of that full path, or loads it. A file
// that cannot be found, read or decoded gives null and leaves nothing in
// the cache, so a later look-up tries again. The cache holds one reference
// per texture; removeUnusedTextures drops those nobody else holds (sprites
// and the frames of the sprite-frame cache hold theirs). After a lost
// context, reloadAllTextures makes every live texture upload again.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/texture.h"

namespace engine {

class TextureCache {
 public:
  static TextureCache* getInstance();

  Texture2D* addImage(const std::string& nameOrPath);
  // addImage for several pictures, those not cached yet decoded side by
  // side on worker threads (as many as the cores the process may use, at
  // most kMaxDecoders), which this call waits for. The textures in the
  // order of the names, null where one cannot be loaded (logged); holding
  // them keeps removeUnusedTextures from dropping them.
  std::vector<RefPtr<Texture2D>> addImages(const std::vector<std::string>& namesOrPaths);
  static constexpr unsigned kMaxDecoders = 4;
  // The cached texture of a name, without loading; null when not cached.
  Texture2D* textureForKey(const std::string& nameOrPath) const;
  void removeTexture(Texture2D* texture);
  void removeTextureForKey(const std::string& nameOrPath);
  void removeUnusedTextures();
  void removeAllTextures();
  // Invalidates every cached texture so each uploads again when next bound.
  void reloadAllTextures();
  size_t size() const { return textures_.size(); }

 private:
  TextureCache() = default;
  std::string keyFor(const std::string& nameOrPath) const;
  std::map<std::string, RefPtr<Texture2D>> textures_;
};

}  // namespace engine
