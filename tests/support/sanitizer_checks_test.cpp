// The sanitizer pass sees what it is meant to see: a float converted to an
// integer it does not fit is undefined behaviour that -fsanitize=undefined
// alone leaves out, so the build adds float-cast-overflow. Only meaningful
// in the sanitizer build; elsewhere the test is skipped.
#include <gtest/gtest.h>

namespace {

int truncate(volatile float value) { return static_cast<int>(value); }

TEST(SanitizerChecks, AFloatToIntegerOverflowStopsTheRun) {
#if defined(QD_SANITIZE)
  EXPECT_DEATH(truncate(3e10f), "outside the range of representable values");
#else
  GTEST_SKIP() << "not a sanitizer build";
#endif
}

}  // namespace
