/*
 * Exercises the property list reader and writer by round trips, through text and through a file,
 * and then the sprite sheet reader that works on the parsed tree. Reading is a two-step path: text
 * or file becomes a PlistValue tree, and readSpriteSheet turns that tree into frames. Both steps
 * report failure by returning false, and the refusal tests also check what a failed call leaves in
 * its output.
 */
#include "platform/engine/property_list.h"

#include <gtest/gtest.h>

#include "platform/engine/file_utils.h"
#include "platform/engine/sprite_sheet.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::PlistValue;

// QD_SOURCE_DIR must be set in the environment, because std::string cannot be built from the null
// pointer getenv gives for a missing variable.
std::string fixture(const std::string& name) {
  return std::string(std::getenv("QD_SOURCE_DIR")) + "/tests/platform/engine/fixtures/" + name;
}

TEST(PropertyList, RoundTripKeepsEveryValueTypeAndKeyOrder) {
  PlistValue root = PlistValue::dictionary();
  root.set("zeta", PlistValue::string("日本語 & <tags>"));
  // This is -(2^53 + 1), which a double cannot hold: a reader or writer that went through floating
  // point would give back ...992 and fail the comparison.
  root.set("alpha", PlistValue::integer(-9007199254740993LL));
  root.set("real", PlistValue::real(0.1));
  root.set("whole real", PlistValue::real(2.0));
  root.set("yes", PlistValue::boolean(true));
  root.set("no", PlistValue::boolean(false));
  root.set("when", PlistValue::date("2026-12-26T05:00:00Z"));
  // The explicit length of 5 is needed because the data starts with a zero byte; without it the
  // string would end there and be empty.
  root.set("bytes", PlistValue::data(std::string("\0\x01\xff\x80z", 5)));
  PlistValue list = PlistValue::array();
  list.append(PlistValue::integer(1));
  // Same characters as the integer before it, so the two stay apart only if the element's type is
  // written and read back.
  list.append(PlistValue::string("1"));
  list.append(PlistValue::dictionary());
  root.set("list", list);

  std::string text = engine::writePropertyList(root);
  PlistValue back;
  std::string error;
  ASSERT_TRUE(engine::readPropertyList(text, &back, &error)) << error;
  EXPECT_EQ(back, root);
  // "zeta" was set before "alpha", so a container that sorted its keys would put the wrong entry
  // first here.
  EXPECT_EQ(back.entries().front().first, "zeta");
  // An integer stays an integer and a whole real stays a real.
  EXPECT_EQ(back.find("alpha")->type(), PlistValue::Type::Integer);
  EXPECT_EQ(back.find("whole real")->type(), PlistValue::Type::Real);
  EXPECT_EQ(back.find("list")->items()[1].type(), PlistValue::Type::String);
  // Writing what was read gives the same document.
  EXPECT_EQ(engine::writePropertyList(back), text);
}

TEST(PropertyList, SheetDescriptionChangedAndWrittenDiffersOnlyInTheChangedValue) {
  testing_support::TempDir dir;
  PlistValue sheet;
  std::string error;
  ASSERT_TRUE(engine::readPropertyListFile(fixture("sheet_format2.plist"), &sheet, &error)) << error;
  // Taken before the texture name is changed, so it still holds the fixture's own values for the
  // comparisons below.
  PlistValue expected = sheet;
  sheet.find("metadata")->set("textureFileName", PlistValue::string("compose_sheet.png"));
  ASSERT_TRUE(engine::writePropertyListFile(dir.path() + "compose_sheet.plist", sheet, &error)) << error;

  PlistValue back;
  ASSERT_TRUE(engine::readPropertyListFile(dir.path() + "compose_sheet.plist", &back, &error)) << error;
  EXPECT_EQ(back.find("metadata")->find("textureFileName")->text(), "compose_sheet.png");
  EXPECT_EQ(back.find("metadata")->find("format")->type(), PlistValue::Type::Integer);
  EXPECT_EQ(*back.find("frames"), *expected.find("frames"));
  // Putting the old name back undoes the one edit, so the whole trees can be compared and any
  // other difference, in keys, order or types, shows up.
  back.find("metadata")->set("textureFileName", PlistValue::string("sheet.png"));
  EXPECT_EQ(back, expected);
}

TEST(PropertyList, MalformedDocumentsAreRefusedAndLeaveTheOutputAlone) {
  // Arrays nested one level past the limit and properly closed, so depth is the only reason to
  // refuse them.
  std::string deep;
  for (int i = 0; i < engine::kMaxPlistDepth + 1; ++i) deep += "<array>";
  for (int i = 0; i < engine::kMaxPlistDepth + 1; ++i) deep += "</array>";
  // The entries cover broken structure, wrong roots, keys and values that do not pair up, and bad
  // scalars. For example, "12x" begins with valid digits but has a tail, and the 20-digit integer
  // lies above the signed 64-bit maximum of 9223372036854775807.
  const std::string cases[] = {
      "",
      "<plist><dict><key>a</key>",
      "<notplist><dict/></notplist>",
      "<plist></plist>",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist><integer>12x</integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><real>abc</real></plist>",
      "<plist><data>@@@@</data></plist>",
      "<plist><blob/></plist>",
      "<plist>" + deep + "</plist>",
  };
  for (const std::string& xml : cases) {
    // A recognisable value put in beforehand: a parser that filled the output while still reading
    // would overwrite it before finding the error.
    PlistValue root = PlistValue::string("untouched");
    std::string error;
    EXPECT_FALSE(engine::readPropertyList(xml, &root, &error)) << xml;
    EXPECT_FALSE(error.empty()) << xml;
    EXPECT_EQ(root, PlistValue::string("untouched")) << xml;
  }
}

TEST(SpriteSheet, ReadsFormatsTwoAndThreeAlike) {
  for (const char* file : {"sheet_format2.plist", "sheet_format3.plist"}) {
    SCOPED_TRACE(file);
    PlistValue root;
    engine::SpriteSheetInfo sheet;
    std::string error;
    ASSERT_TRUE(engine::readPropertyListFile(fixture(file), &root, &error)) << error;
    ASSERT_TRUE(engine::readSpriteSheet(root, &sheet, &error)) << error;
    EXPECT_EQ(sheet.textureFileName, "sheet.png");
    EXPECT_EQ(sheet.textureSize, engine::Size(32, 32));
    // Stops the test before the indexing below if frames are missing. The indexes 1 and 2 also
    // rely on both files giving their frames in the same order.
    ASSERT_EQ(sheet.frames.size(), 3u);
    const engine::SheetFrameInfo& rotated = sheet.frames[1];
    EXPECT_TRUE(rotated.rotated);
    EXPECT_EQ(rotated.rect, engine::Rect(16, 0, 8, 4));
    const engine::SheetFrameInfo& trimmed = sheet.frames[2];
    EXPECT_EQ(trimmed.rect, engine::Rect(0, 16, 4, 4));
    EXPECT_EQ(trimmed.offset, engine::Vec2(2, -2));
    EXPECT_EQ(trimmed.originalSize, engine::Size(8, 8));
  }
}

TEST(SpriteSheet, BadDescriptionsAreRefused) {
  // Builds the smallest description with one frame on a 16 x 16 texture. The rectangle's key
  // depends on the format, "textureRect" for 3 and "frame" otherwise, so a case fails for its
  // format number or rectangle and not for a missing key.
  auto sheetWith = [](int format, const std::string& rect) {
    PlistValue frame = PlistValue::dictionary();
    frame.set(format == 3 ? "textureRect" : "frame", PlistValue::string(rect));
    PlistValue frames = PlistValue::dictionary();
    frames.set("a.png", frame);
    PlistValue metadata = PlistValue::dictionary();
    metadata.set("format", PlistValue::integer(format));
    metadata.set("size", PlistValue::string("{16,16}"));
    PlistValue root = PlistValue::dictionary();
    root.set("frames", frames);
    root.set("metadata", metadata);
    return root;
  };
  // Format 1 comes with a good rectangle, so only the number is at fault. {10,10} with size {8,8}
  // ends at 18, past the 16 of the texture. The nan case matters because comparisons with nan are
  // false, so a check of the form "width > limit" would let it through.
  struct Case {
    int format;
    const char* rect;
  } cases[] = {{1, "{{0,0},{4,4}}"}, {2, "{{0,0},{4}}"}, {2, "{{0,0},{4,4}"}, {3, "nonsense"},
               {2, "{{10,10},{8,8}}"}, {2, "{{-1,0},{4,4}}"}, {2, "{{0,0},{nan,4}}"}};
  for (const Case& c : cases) {
    engine::SpriteSheetInfo sheet;
    std::string error;
    EXPECT_FALSE(engine::readSpriteSheet(sheetWith(c.format, c.rect), &sheet, &error)) << c.format << " " << c.rect;
    EXPECT_TRUE(sheet.frames.empty());
  }
  engine::SpriteSheetInfo sheet;
  std::string error;
  // 8 + 8 = 16 ends exactly on the texture's edge and is accepted, so the bound is inclusive. It
  // also shows that the builder's output is otherwise valid.
  EXPECT_TRUE(engine::readSpriteSheet(sheetWith(2, "{{8,8},{8,8}}"), &sheet, &error)) << error;
}

}  // namespace
