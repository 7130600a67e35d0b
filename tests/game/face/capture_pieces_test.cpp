// The capture's pieces that need no scene: the template tables, the set of
// files replaced together, the photo from a bitmap and the adapter's paths.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/face/adapter_paths.h"
#include "game/face/character_templates.h"
#include "game/face/file_commit.h"
#include "game/face/kit_resources.h"
#include "game/face/picture_delivery.h"
#include "platform/engine/file_utils.h"
#include "tests/support/temp_dir.h"

namespace face_test {
namespace {

// Drives the template tables, FileCommit, bitmapToRgb, AdapterPaths and checkFaceKit directly,
// with temporary directories and hand-written pixels as input. The commit tests share a fixture
// that writes an old set, stages and commits a new one, and judges the outcome only by the files
// on disk; a static stop count cuts a commit short so that recover has something to finish. The
// kit test runs checkFaceKit twice over one directory, before and after breaking files, and
// compares the two lists. It needs QD_BINARY_DIR in the environment.
TEST(CharacterTemplatesTest, TwentySixTemplatesRenderFortyEightFramesWithTheirItemsAndLenses) {
  EXPECT_EQ(templateFrameTotal(), 48);
  int items = 0, lensFrames = 0;
  for (int t = 0; t < kTemplateCount; ++t) {
    const TemplateFrames& record = kTemplateFrames[t];
    ASSERT_GE(record.count, 1);
    ASSERT_LE(record.count, kMaxTemplateFrames);
    // Runs to the capacity rather than to count, so the unused slots are checked too: they must
    // hold expression 0 and an empty item.
    for (int k = 0; k < kMaxTemplateFrames; ++k) {
      const TemplateFrame& frame = record.frames[k];
      if (k >= record.count) {
        EXPECT_EQ(frame.expression, 0) << t;
        EXPECT_EQ(frame.item[0], '\0') << t;
        continue;
      }
      EXPECT_GE(frame.expression, 9);
      EXPECT_LE(frame.expression, 12);
      EXPECT_LE(frame.eyeCloseSide0, 1.f);
      items += frame.item[0] != '\0';
      lensFrames += frame.lens;
    }
  }
  EXPECT_EQ(items, 3);
  EXPECT_EQ(lensFrames, 4);
  EXPECT_STREQ(kNarikiriTemplates[6], "seisan05_umigame");
  EXPECT_STREQ(kTemplateFrames[6].frames[0].item, "hige");
  // An item in slot 3 also shows that template 21 has at least four frames, because the loop above
  // demands empty items past count.
  EXPECT_STREQ(kTemplateFrames[21].frames[3].item, "higer");
  EXPECT_EQ(kTemplateFrames[0].frames[0].eyeCloseSide1, 1.f);
  EXPECT_EQ(kTemplateRenderParams[24][2], 17.f);
}

class FileCommitTest : public ::testing::Test {
 protected:
  // The stop count is static and outlives a test. Resetting it here keeps a test that ends early
  // from cutting short the commits of the next one.
  void TearDown() override { FileCommit::setStopAfterRenamesForTesting(-1); }

  std::string read(const std::string& name) const {
    std::string text;
    if (!engine::FileUtils::getInstance()->readFile(dir.path() + name, &text)) return "<none>";
    return text;
  }
  void write(const std::string& path, const std::string& text) const {
    // A failed ASSERT here returns from write only; the calling test carries on with its remaining
    // checks.
    ASSERT_TRUE(engine::FileUtils::writeFileAtomically(path, text));
  }
  // The old set a, b, c, then a commit of the new one.
  void commitNewSet() const {
    FileCommit commit(dir.path());
    for (const char* name : {"a.png", "b.png", "c.plist"}) write(commit.stage(name), std::string("new ") + name);
    // Success is expected even when the stop count ends the commit early, since the kill test
    // comes through here with counts 0 to 3.
    EXPECT_TRUE(commit.commit());
  }
  void writeOldSet() const {
    for (const char* name : {"a.png", "b.png", "c.plist"}) write(dir.path() + name, std::string("old ") + name);
  }
  // "old", "new" or "mixed".
  std::string setState() const {
    int newer = 0, older = 0;
    for (const char* name : {"a.png", "b.png", "c.plist"}) {
      // Each comparison adds 0 or 1. Two new files and one old give newer 2 and older 1, which is
      // "mixed"; only a count of 3 names a whole set.
      newer += read(name) == std::string("new ") + name;
      older += read(name) == std::string("old ") + name;
    }
    return newer == 3 ? "new" : older == 3 ? "old" : "mixed";
  }
  bool leftovers() const {
    struct stat info;
    bool any = ::stat((dir.path() + FileCommit::kJournalName).c_str(), &info) == 0;
    for (const char* name : {"a.png", "b.png", "c.plist"}) {
      any = any || ::stat((dir.path() + name + FileCommit::kTemporarySuffix).c_str(), &info) == 0;
    }
    return any;
  }

  testing_support::TempDir dir;
};

TEST_F(FileCommitTest, ACommitReplacesTheWholeSetAndASecondOneOverwritesIt) {
  writeOldSet();
  commitNewSet();
  EXPECT_EQ(setState(), "new");
  EXPECT_FALSE(leftovers());
  FileCommit again(dir.path());
  // Stages one file over a target that already exists, so the commit has to replace it.
  write(again.stage("a.png"), "newer");
  ASSERT_TRUE(again.commit());
  EXPECT_EQ(read("a.png"), "newer");
}

// A kill at every point of a commit: after recovery the set is all old
// (killed before the journal) or all new (killed after it), never a mix.
TEST_F(FileCommitTest, AKillAnywhereLeavesTheOldSetOrTheNewOne) {
  // The set has three files, so the counts cover every point from no rename to all of them. With
  // 0, all three new files have to be put in place by recover.
  for (int renames = 0; renames <= 3; ++renames) {
    // Restores the old contents each round; otherwise the new set from the round before would
    // satisfy the check by itself.
    writeOldSet();
    FileCommit::setStopAfterRenamesForTesting(renames);
    commitNewSet();
    // Switched off before recover, so the simulated kill applies to the commit alone.
    FileCommit::setStopAfterRenamesForTesting(-1);
    FileCommit::recover(dir.path());
    EXPECT_EQ(setState(), "new") << "killed after " << renames << " renames";
    EXPECT_FALSE(leftovers());
  }
  writeOldSet();
  {
    // Killed while staging: temporary files but no journal.
    FileCommit commit(dir.path());
    write(commit.stage("a.png"), "new a.png");
    write(dir.path() + "b.png" + FileCommit::kTemporarySuffix, "new b.png");
  }
  // Written again after commit has gone out of scope, so a temporary file is there for recover
  // whatever the destructor did with the earlier ones.
  write(dir.path() + "b.png" + FileCommit::kTemporarySuffix, "new b.png");
  FileCommit::recover(dir.path());
  // With no journal the new set was never complete, so recover has to drop the temporary files
  // instead of renaming them.
  EXPECT_EQ(setState(), "old");
  EXPECT_FALSE(leftovers());
}

TEST_F(FileCommitTest, OnlyBareNamesAreStagedAndTheJournalNamesNothingElse) {
  FileCommit commit(dir.path());
  // A refusal is an empty string in place of the path to write to.
  EXPECT_EQ(commit.stage("../x.png"), "");
  EXPECT_EQ(commit.stage(""), "");
  // A journal naming paths outside the directory moves nothing.
  write(dir.path() + FileCommit::kJournalName, "../outside\n/etc/passwd\n");
  FileCommit::recover(dir.path());
  EXPECT_FALSE(leftovers());
}

// Width and height count pixels but stride counts bytes: two RGBA pixels take 8, so a stride of 12
// leaves 4 bytes of padding.
AndroidBitmapInfo bitmap(uint32_t width, uint32_t height, uint32_t stride, int32_t format) {
  AndroidBitmapInfo info;
  info.width = width;
  info.height = height;
  info.stride = stride;
  info.format = format;
  info.flags = 0;
  return info;
}

// Rows are taken stride bytes apart; padding at the row ends is skipped.
TEST(PictureDeliveryTest, RowsFollowTheStrideInBothFormats) {
  const uint8_t rgba[2 * 12] = {1, 2, 3, 9, 4, 5, 6, 9, 0xEE, 0xEE, 0xEE, 0xEE,  // row 0 and its padding
                                7, 8, 9, 9, 10, 11, 12, 9, 0xEE, 0xEE, 0xEE, 0xEE};
  std::string error;
  unsigned char* rgb = picture_delivery::bitmapToRgb(bitmap(2, 2, 12, ANDROID_BITMAP_FORMAT_RGBA_8888), rgba, &error);
  ASSERT_NE(rgb, nullptr) << error;
  // Tightly packed, 2 x 2 x 3 bytes. An alpha value (9) or a padding byte (0xEE) in the result
  // would mean a wrong step.
  const unsigned char want[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(std::memcmp(rgb, want, sizeof want), 0);
  // The caller owns the returned pixels and releases them with free, not delete.
  std::free(rgb);

  uint16_t rgb565[2 * 3] = {0xFFFF, 0xF800, 0xAAAA, 0x07E0, 0x001F, 0xAAAA};  // stride of three pixels
  rgb = picture_delivery::bitmapToRgb(bitmap(2, 2, 6, ANDROID_BITMAP_FORMAT_RGB_565), rgb565, &error);
  ASSERT_NE(rgb, nullptr) << error;
  // Channels are shifted up with their low bits left zero: five bits give 31 * 8 = 248 and six
  // bits give 63 * 4 = 252, so white does not reach 255.
  const unsigned char want565[12] = {248, 252, 248, 248, 0, 0, 0, 252, 0, 0, 0, 248};
  EXPECT_EQ(std::memcmp(rgb, want565, sizeof want565), 0);
  std::free(rgb);
}

TEST(PictureDeliveryTest, BitmapsThatCannotBeReadAreRefused) {
  // Far smaller than most sizes claimed below, so a bitmap has to be refused before its pixels are
  // read.
  const uint8_t pixels[64] = {0};
  // The word in why must appear in the error, which ties each refusal to its own cause. The
  // oversized cases carry a matching stride (9000 * 4 = 36000), and the last one has 8 bytes for
  // rows that need 16.
  struct Case {
    AndroidBitmapInfo info;
    const char* why;
  } cases[] = {
      {bitmap(2, 2, 8, 2), "format"},
      {bitmap(0, 2, 8, ANDROID_BITMAP_FORMAT_RGBA_8888), "size"},
      {bitmap(9000, 2, 36000, ANDROID_BITMAP_FORMAT_RGBA_8888), "size"},
      {bitmap(70000, 70000, 280000, ANDROID_BITMAP_FORMAT_RGBA_8888), "size"},
      {bitmap(4, 2, 8, ANDROID_BITMAP_FORMAT_RGBA_8888), "stride"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(picture_delivery::bitmapToRgb(c.info, pixels, &error), nullptr) << c.why;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST(AdapterPathsTest, APathIsTakenOnlyWhenItExistsAndFits) {
  testing_support::TempDir dir;
  AdapterPaths paths;
  // A directory is accepted in this slot: the path has to exist, not to be a regular file.
  EXPECT_EQ(paths.set(AdapterPaths::kTemplate, dir.path().c_str()), 0);
  EXPECT_STREQ(paths.get(AdapterPaths::kTemplate), dir.path().c_str());
  EXPECT_EQ(paths.set(AdapterPaths::kTemplate, (dir.path() + "missing.mko").c_str()), -1);
  // A refused path leaves the one set before it in place.
  EXPECT_STREQ(paths.get(AdapterPaths::kTemplate), dir.path().c_str());
  // A path of 1,024 bytes or more does not fit.
  std::string longPath = dir.path();
  while (longPath.size() < AdapterPaths::kBufferSize) longPath += "x/";
  EXPECT_EQ(paths.set(AdapterPaths::kItemDir, longPath.c_str()), -1);
  EXPECT_FALSE(paths.isSet(AdapterPaths::kItemDir));
  EXPECT_EQ(paths.set(AdapterPaths::kItemDir, nullptr), -1);
}

// A copy of the packaged kit (links to its files) with four files broken:
// each is named once, beside whatever the packaged kit itself lacks.
TEST(KitResourcesTest, EveryMissingOrRefusedFileIsNamed) {
  testing_support::TempDir dir;
  const std::string packaged = std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/";
  // With -s, cp builds real directories filled with links, so the removals below take away links
  // and leave the packaged kit whole.
  ASSERT_EQ(std::system(("cp -rs '" + packaged + "res' '" + packaged + "comparts' '" + packaged + "narikiri' '" +
                         dir.path() + "'")
                            .c_str()),
            0);
  const std::vector<std::string> before = checkFaceKit(dir.path());
  // The link to main/face.mko has to go before the write below, which would otherwise follow it
  // and overwrite the packaged file.
  ASSERT_EQ(std::system(("rm -rf '" + dir.path() + "narikiri/splash/face.mko' '" + dir.path() +
                         "comparts/lens.png' '" + dir.path() + "narikiri/reze_wa2/higel' '" + dir.path() +
                         "narikiri/main/face.mko'")
                            .c_str()),
            0);
  // This file exists but has unusable contents, the refused case beside the three missing ones.
  // The temporary stream closes at the end of the statement, before the kit is checked again.
  std::ofstream(dir.path() + "narikiri/main/face.mko") << "not a template";
  const std::vector<std::string> after = checkFaceKit(dir.path());
  std::set<std::string> added(after.begin(), after.end());
  for (const std::string& problem : before) added.erase(problem);
  EXPECT_EQ(added, (std::set<std::string>{"narikiri/splash/face.mko", "narikiri/main/face.mko", "comparts/lens.png",
                                          "narikiri/reze_wa2/higel"}));
  // The set above hides repeats; comparing the list sizes catches a file named twice.
  EXPECT_EQ(after.size(), before.size() + 4);
}

}  // namespace
}  // namespace face_test
