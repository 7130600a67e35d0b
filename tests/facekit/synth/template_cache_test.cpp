// Kept decoded templates: the same file is decoded once; a file rewritten
// at the same path or changed in place is read again, a file gone fails.
#include "facekit/synth/template_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/facekit/synth/template_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;

TEST(TemplateCache, AFileIsDecodedOnceUntilItChanges) {
  releaseTemplateCache();
  testing_support::TempDir dir;
  const std::string path = dir.path() + "face.mko";
  ASSERT_EQ(synth_test::writeTemplate(path, formatMFT(synth_test::faceLikeMft(64)),
                                      synth_test::TemplateImages(64)),
            1);
  const auto first = decodedTemplate(path.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->picture.width, 64);
  EXPECT_EQ(first->mft.width, 64);
  EXPECT_EQ(decodedTemplate(path.c_str()), first);

  // Rewritten in place of the old file (a new file under the same name).
  ASSERT_EQ(synth_test::writeTemplate(path, formatMFT(synth_test::faceLikeMft(32)),
                                      synth_test::TemplateImages(32)),
            1);
  const auto second = decodedTemplate(path.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->picture.width, 32);
  EXPECT_EQ(first->picture.width, 64);  // still whole for whoever holds it

  // Changed in place: the same file, the same size, one byte of the feature
  // text's morph ratio (0.5 -> 1.5).
  std::string bytes;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  const size_t ratio = bytes.find("0.5", 108);
  ASSERT_NE(ratio, std::string::npos);
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, long(ratio), SEEK_SET);
  std::fputc('1', f);
  std::fclose(f);
  const auto third = decodedTemplate(path.c_str());
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third, second);
  EXPECT_FLOAT_EQ(second->mft.ratio, 0.5f);
  EXPECT_FLOAT_EQ(third->mft.ratio, 1.5f);

  std::remove(path.c_str());
  EXPECT_EQ(decodedTemplate(path.c_str()), nullptr);
  releaseTemplateCache();
}

}  // namespace
