/*
 * Checks file look-up and writing on a temporary directory that holds a writable folder and an
 * asset folder. A relative name is tried in the writable folder first and then among the assets,
 * so a downloaded file hides the packaged one of the same name until it is removed. Writes go to a
 * temporary name and are renamed into place, and the last test covers the clean-up of such names.
 * The file helper is a shared instance, so the fixture sets all its paths again before each test.
 */
#include "platform/engine/file_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using engine::FileUtils;

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = FileUtils::getInstance();
    // No closing slash here and no folder made, unlike for the assets: setting the path has to add
    // both.
    writable = dir.path() + "writable";
    assets = dir.path() + "assets/";
    FileUtils::createDirectories(assets);
    files->setWritablePath(writable);
    files->setAssetRoot(assets);
    // Must follow setWritablePath, since it reads the path back in its final form, slash included.
    files->setSearchPaths({files->getWritablePath()});
  }
  testing_support::TempDir dir;
  FileUtils* files = nullptr;
  std::string writable, assets;
};

TEST_F(FileUtilsTest, WritablePathEndsInSlashAndExists) {
  std::string path = files->getWritablePath();
  EXPECT_EQ(path, writable + "/");
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
}

TEST_F(FileUtilsTest, WritableFileShadowsPackagedOne) {
  ASSERT_TRUE(FileUtils::writeFileAtomically(assets + "init.json", "packaged"));
  EXPECT_EQ(files->fullPathForFilename("init.json"), assets + "init.json");
  ASSERT_TRUE(FileUtils::writeFileAtomically(files->getWritablePath() + "init.json", "downloaded"));
  std::string text;
  ASSERT_TRUE(files->readFile("init.json", &text));
  EXPECT_EQ(text, "downloaded");
  // The packaged file shows again at once, so a path found earlier must not be kept after its file
  // is gone.
  FileUtils::removeFile(files->getWritablePath() + "init.json");
  ASSERT_TRUE(files->readFile("init.json", &text));
  EXPECT_EQ(text, "packaged");
}

TEST_F(FileUtilsTest, MissIsNeverCached) {
  EXPECT_EQ(files->fullPathForFilename("compose_splash.png"), "");
  EXPECT_FALSE(files->isFileExist("compose_splash.png"));
  // Same name as the misses above: a remembered miss would hide a file that was downloaded later.
  ASSERT_TRUE(FileUtils::writeFileAtomically(files->getWritablePath() + "compose_splash.png", "png"));
  EXPECT_TRUE(files->isFileExist("compose_splash.png"));
}

TEST_F(FileUtilsTest, AbsolutePathsAndEmptyNames) {
  ASSERT_TRUE(FileUtils::writeFileAtomically(dir.path() + "abs.txt", "x"));
  EXPECT_EQ(files->fullPathForFilename(dir.path() + "abs.txt"), dir.path() + "abs.txt");
  // A full path is not searched for elsewhere; when nothing is there the result is empty, as for
  // an empty name.
  EXPECT_EQ(files->fullPathForFilename(dir.path() + "missing.txt"), "");
  EXPECT_EQ(files->fullPathForFilename(""), "");
  std::string text = "unchanged";
  EXPECT_FALSE(files->readFile("missing.txt", &text));
  EXPECT_EQ(text, "unchanged");
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeAndFailsCleanly) {
  std::string target = dir.path() + "plan.txt";
  ASSERT_TRUE(FileUtils::writeFileAtomically(target, std::string(100000, 'a')));
  // Five bytes over 100,000: writing in place without cutting the file would leave the old tail
  // behind.
  ASSERT_TRUE(FileUtils::writeFileAtomically(target, "short"));
  std::string text;
  ASSERT_TRUE(files->readFile(target, &text));
  EXPECT_EQ(text, "short");
  // The parent folder does not exist and is not made by the write, so the call fails.
  EXPECT_FALSE(FileUtils::writeFileAtomically(dir.path() + "no/such/dir/x", "y"));
  ASSERT_TRUE(files->readFile(target, &text));
  EXPECT_EQ(text, "short");
}

// What a write killed between writing and renaming leaves is removed at the
// next start; everything else stays, and so does a write of this process.
TEST_F(FileUtilsTest, InterruptedWritesAreRemovedAndNothingElse) {
  // The temporary name ends in the writer's process number; this one is ours, so it may belong to
  // a write still going on.
  const std::string own = "schedule.txt.tmp" + std::to_string(::getpid());
  const std::vector<std::string> leftovers = {"init.json.tmp4242", "schedule.txt.tmp1", "face.png.tmp98765"};
  // Near misses of the pattern, which needs a name, then .tmp, then digits to the end: no digits,
  // a letter before them, nothing in front, a letter after them.
  const std::vector<std::string> kept = {"init.json", "UserDefault.sqlite-wal", "notes.tmp", "a.tmpx1", ".tmp12",
                                         "init.json.tmp12a", own};
  for (const auto& name : leftovers) ASSERT_TRUE(FileUtils::writeFileAtomically(dir.path() + name, "half"));
  for (const auto& name : kept) ASSERT_TRUE(FileUtils::writeFileAtomically(dir.path() + name, "whole"));
  ASSERT_EQ(::mkdir((dir.path() + "folder.tmp77").c_str(), 0755), 0);  // not a file: left alone

  EXPECT_EQ(FileUtils::removeInterruptedWrites(dir.path()), 3);
  for (const auto& name : leftovers) EXPECT_FALSE(files->isFileExist(dir.path() + name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(files->isFileExist(dir.path() + name)) << name;
  struct stat st {};
  EXPECT_EQ(::stat((dir.path() + "folder.tmp77").c_str(), &st), 0);
  // A folder that does not exist counts as nothing removed, not as an error.
  EXPECT_EQ(FileUtils::removeInterruptedWrites(dir.path() + "missing/"), 0);
}

}  // namespace
