// The composition of the game's pictures from the rendered face frames: the
// character sheet, the splash picture and the pictures of gate levels 3 to
// 5, each the packaged art with faces drawn over it, written to the
// writable directory as "compose_<sheet>.png"; the sprite sheets among them
// also get "compose_<sheet>.plist", the packaged description pointing to the
// composed picture. The scenes prefer these files to the packaged ones.
//
// Placements give the frame's centre in sheet pixels from the left and from
// the bottom, a uniform scale (frames are 256 x 256) and a clockwise
// rotation in degrees; later placements are drawn over earlier ones, all of
// them over the art, blended as premultiplied alpha. GL thread only.
#pragma once

#include <cstddef>
#include <string>

class FileCommit;

struct tDrawPos {
  float scale;
  float x;
  float y;         // from the bottom
  float rotation;  // clockwise, degrees
  const char* name;  // rendered frame file
};

// One sheet: its name ("character" reads "character.png" and
// "character.plist"), whether it has a description, and its placements.
struct ComposeSheet {
  const char* name;
  bool hasDescription;
  const tDrawPos* placements;
  size_t count;
};

enum class SheetType { character = 0, splash = 1, gate3 = 2, gate4 = 3, gate5 = 4 };
constexpr int kSheetTypeCount = 5;

const ComposeSheet& composeSheetFor(SheetType sheet);

// Draws the sheet and stages its files in commit (see file_commit.h), to be
// committed together with the other sheets. The sheet art and description
// come from the engine's search paths; the frames from the writable
// directory first. False with a reason when a file is missing or cannot be
// read or written, or there is no GL renderer.
bool composeSheet(const ComposeSheet& sheet, FileCommit* commit, std::string* error);

// Forgets the cached textures of every frame a sheet places, so frames
// rendered again since the last composition are read from their files.
void forgetFrameTextures(const ComposeSheet& sheet);
