// Sheet frames and the sprite-frame cache.
//
// A SheetFrame is a SpriteFrame that holds the texture it lies on. The cache
// maps frame names to frames. Loading a sheet description adds its frames
// (and their aliases); a name added again replaces the old frame, which
// lives on in whatever still holds it (sprites, running animations), so
// removing a sheet's frames while an animation shows them is safe. Frames
// hold their texture, so the texture cache counts them as users.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/engine/ref.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture.h"

namespace engine {

class SheetFrame : public SpriteFrame {
 public:
  // A new autoreleased frame on a texture; rect in texture pixels, its size
  // the shown size (see sprite_sheet.h for rotated frames).
  static SheetFrame* create(const std::string& name, Texture2D* texture, const Rect& rect, bool rotated,
                            const Vec2& offset, const Size& originalSize);
  Texture2D* getTexture() const { return texture_.get(); }

 private:
  SheetFrame(const std::string& name, const Rect& rect) : SpriteFrame(name, rect) {}
  RefPtr<Texture2D> texture_;
};

class SpriteFrameCache {
 public:
  static SpriteFrameCache* getInstance();

  // Loads a description (name or path) and its picture: the metadata's
  // "textureFileName" beside the description, else the description's name
  // with ".png". False, adding nothing, when either cannot be read.
  bool addSpriteFramesWithFile(const std::string& plist);
  bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
  void addSpriteFrame(SheetFrame* frame, const std::string& name);

  // Null when the name is unknown (logged).
  SheetFrame* getSpriteFrameByName(const std::string& name) const;

  void removeSpriteFrameByName(const std::string& name);
  // Removes the frames a description added, unless a later sheet replaced them.
  void removeSpriteFramesFromFile(const std::string& plist);
  // Frames nobody but the cache holds.
  void removeUnusedSpriteFrames();
  // Everything, and forgets which descriptions were loaded.
  void removeSpriteFrames();
  size_t size() const { return frames_.size(); }

 private:
  SpriteFrameCache() = default;
  bool load(const std::string& plistPath, const std::string& textureFile);
  std::map<std::string, RefPtr<SheetFrame>> frames_;
  // Full description path -> names it added.
  std::map<std::string, std::set<std::string>> namesByFile_;
};

// Frame name -> frame, for frame animations (null when unknown).
SpriteFrame* resolveSpriteFrame(const std::string& name);

// Drops cached data nobody uses: frames only the frame cache holds, then
// textures only the texture cache holds.
void purgeCachedData();

}  // namespace engine
