/*
 * Draws face frames over packaged art off screen and stages the result for a later commit. A
 * constant table maps each SheetType to its art name and placements; composeSheet takes such an
 * entry, stages the rewritten description if the sheet has one, builds a sprite tree of art and
 * faces, renders it and stages the picture read back. No target file is replaced here: the caller
 * owns the FileCommit and decides between commit and abandon. Frames rendered again need
 * forgetFrameTextures before composeSheet.
 */
#include "game/face/picture_composition.h"

#include "game/face/file_commit.h"
#include "game/face/rgba_png.h"
#include "platform/engine/image.h"
#include "platform/engine/property_list.h"
#include "platform/engine/ref.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"

namespace {

const tDrawPos kCharacterSheetPlacements[] = {
#include "assets/character_sheet_placements.inc"
};
const tDrawPos kSplashPlacements[] = {{2.2f, 382, 603, 20, "splash_1.png"}};
const tDrawPos kGate3Placements[] = {{0.4f, 115, 434, 0, "shop_haha_1.png"}};
// Frames are 256 pixels wide, so 0.45 gives 115.2: the first face spans x from 132.4 to 247.6 and
// the second starts at 447.4.
const tDrawPos kGate4Placements[] = {{0.45f, 190, 470, 0, "shop_hane_a_1.png"},
                                     {0.45f, 505, 470, 0, "shop_hane_un_1.png"}};
const tDrawPos kGate5Placements[] = {{1.3f, 160, 370, 0, "shop_shinjitsu_1.png"}};

// N is deduced from the array, so a placement table can grow without a count to keep in step.
template <size_t N>
constexpr ComposeSheet sheet(const char* name, bool hasDescription, const tDrawPos (&placements)[N]) {
  return {name, hasDescription, placements, N};
}

// Indexed by the value of SheetType, so the order here must follow the enum.
const ComposeSheet kSheets[kSheetTypeCount] = {
    sheet("character", true, kCharacterSheetPlacements), sheet("splash", false, kSplashPlacements),
    sheet("gate3", true, kGate3Placements),              sheet("gate4", true, kGate4Placements),
    sheet("gate5", true, kGate5Placements),
};

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// The packaged description with its texture names pointing to outName.
bool stageDescription(const ComposeSheet& sheet, const std::string& outName, FileCommit* commit,
                      std::string* error) {
  const std::string name = sheet.name;
  engine::PlistValue root;
  std::string reason;
  if (!engine::readPropertyListFile(name + ".plist", &root, &reason)) {
    return fail(error, name + ".plist: " + reason);
  }
  engine::PlistValue* metadata = root.find("metadata");
  if (!metadata || !metadata->isDictionary()) return fail(error, name + ".plist has no metadata");
  // For "gate3" this is "compose_gate3.png": the final name, not the temporary path, because the
  // commit renames the picture to it.
  metadata->set("textureFileName", engine::PlistValue::string(outName));
  if (metadata->find("realTextureFileName")) {
    metadata->set("realTextureFileName", engine::PlistValue::string(outName));
  }
  if (!engine::writePropertyListFile(commit->stage("compose_" + name + ".plist"), root, &reason)) {
    return fail(error, "compose_" + name + ".plist: " + reason);
  }
  return true;
}

// One face on the canvas.
bool compose(const tDrawPos& pos, engine::Sprite* canvas) {
  engine::Sprite* face = engine::Sprite::create(pos.name);
  if (!face) return false;
  face->setScale(pos.scale);
  face->setPosition(pos.x, pos.y);
  face->setRotation(pos.rotation);
  face->setBlendFunc(engine::BlendFunc::premultiplied());
  canvas->addChild(face);
  return true;
}

}  // namespace

const ComposeSheet& composeSheetFor(SheetType sheet) { return kSheets[static_cast<int>(sheet)]; }

void forgetFrameTextures(const ComposeSheet& sheet) {
  engine::TextureCache* cache = engine::TextureCache::getInstance();
  // The key is the same name compose() passes to Sprite::create.
  for (size_t i = 0; i < sheet.count; ++i) cache->removeTextureForKey(sheet.placements[i].name);
}

// After a failure commit may already hold the description, so the set must be abandoned, not
// committed.
bool composeSheet(const ComposeSheet& sheet, FileCommit* commit, std::string* error) {
  const std::string name = sheet.name;
  const std::string outName = "compose_" + name + ".png";
  if (sheet.hasDescription && !stageDescription(sheet, outName, commit, error)) return false;

  engine::RefPtr<engine::Sprite> canvas = engine::Sprite::create(name + ".png");
  if (!canvas) return fail(error, name + ".png cannot be read");
  const engine::Size size = canvas->getContentSize();
  // Centres the art on a target of its own size, so sheet pixels and target pixels coincide.
  canvas->setPosition(size.width / 2, size.height / 2);
  for (size_t i = 0; i < sheet.count; ++i) {
    if (!compose(sheet.placements[i], canvas.get())) {
      return fail(error, std::string("frame ") + sheet.placements[i].name + " cannot be read");
    }
  }

  // Drops unused textures before the target takes its memory; canvas still holds the art and the
  // faces.
  engine::TextureCache::getInstance()->removeUnusedTextures();
  engine::RenderTexture* target =
      engine::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
  if (!target) return fail(error, "no render target for " + name);
  engine::RefPtr<engine::RenderTexture> holder = target;
  target->beginWithClear(0, 0, 0, 0);
  target->drawNode(canvas.get());
  target->end();

  engine::Image picture;
  std::string reason;
  if (!target->readImage(&picture)) return fail(error, outName + ": nothing to read back");
  if (!writeRgbaPng(commit->stage(outName), picture.width, picture.height, picture.pixels.data(), &reason)) {
    return fail(error, outName + ": " + reason);
  }
  return true;
}
