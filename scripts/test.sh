#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds the same
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# again (benchmark smoke runs and suites labelled "slow" only in the first pass).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
qd_setup
# The fuzz harnesses, built with clang in build-fuzz, 30 s each
# (QD_SKIP_FUZZ=1 leaves them out).
if [ "${QD_SKIP_FUZZ:-0}" != "1" ]; then
  echo "== fuzz harnesses"
  bash "$QD_ROOT/tests/fuzz/fuzz.sh" --seconds 30 --jobs 2
fi

echo "== build and test"
qd_build "$QD_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$QD_ROOT/build" && ctest -j "$QD_JOBS" --output-on-failure --timeout 900)

if [ "${QD_SKIP_SANITIZERS:-0}" != "1" ]; then
  echo "== sanitizer build and test"
  qd_build "$QD_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON
  (cd "$QD_ROOT/build-asan" && ctest -j "$QD_JOBS" --output-on-failure --timeout 1800 -LE 'slow|bench')
fi
echo "== all tests passed"
