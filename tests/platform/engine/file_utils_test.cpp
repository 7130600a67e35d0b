#include "platform/engine/file_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

using engine::FileUtils;

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = FileUtils::getInstance();
    writable = dir.path() + "writable";
    assets = dir.path() + "assets/";
    FileUtils::createDirectories(assets);
    files->setWritablePath(writable);
    files->setAssetRoot(assets);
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
  FileUtils::removeFile(files->getWritablePath() + "init.json");
  ASSERT_TRUE(files->readFile("init.json", &text));
  EXPECT_EQ(text, "packaged");
}

TEST_F(FileUtilsTest, MissIsNeverCached) {
  EXPECT_EQ(files->fullPathForFilename("compose_splash.png"), "");
  EXPECT_FALSE(files->isFileExist("compose_splash.png"));
  ASSERT_TRUE(FileUtils::writeFileAtomically(files->getWritablePath() + "compose_splash.png", "png"));
  EXPECT_TRUE(files->isFileExist("compose_splash.png"));
}

TEST_F(FileUtilsTest, AbsolutePathsAndEmptyNames) {
  ASSERT_TRUE(FileUtils::writeFileAtomically(dir.path() + "abs.txt", "x"));
  EXPECT_EQ(files->fullPathForFilename(dir.path() + "abs.txt"), dir.path() + "abs.txt");
  EXPECT_EQ(files->fullPathForFilename(dir.path() + "missing.txt"), "");
  EXPECT_EQ(files->fullPathForFilename(""), "");
  std::string text = "unchanged";
  EXPECT_FALSE(files->readFile("missing.txt", &text));
  EXPECT_EQ(text, "unchanged");
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeAndFailsCleanly) {
  std::string target = dir.path() + "plan.txt";
  ASSERT_TRUE(FileUtils::writeFileAtomically(target, std::string(100000, 'a')));
  ASSERT_TRUE(FileUtils::writeFileAtomically(target, "short"));
  std::string text;
  ASSERT_TRUE(files->readFile(target, &text));
  EXPECT_EQ(text, "short");
  EXPECT_FALSE(FileUtils::writeFileAtomically(dir.path() + "no/such/dir/x", "y"));
  ASSERT_TRUE(files->readFile(target, &text));
  EXPECT_EQ(text, "short");
}

}  // namespace
