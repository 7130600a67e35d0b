// The sanitizer pass sees what it is meant to see: a float converted to an
// integer it does not fit is undefined behaviour that -fsanitize=undefined
// alone leaves out, so the build adds float-cast-overflow. Only meaningful
// in the sanitizer build; elsewhere the test is skipped.
#include <gtest/gtest.h>

namespace {

TEST(SanitizerChecks, AFloatToIntegerOverflowStopsTheRun) {
#if defined(QD_SANITIZE)
  volatile float tooLarge = 3e10f;
  EXPECT_DEATH(static_cast<void>(static_cast<int>(tooLarge)), "outside the range of representable values");
#else
  GTEST_SKIP() << "not a sanitizer build";
#endif
}

}  // namespace
