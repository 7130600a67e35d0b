#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds the same
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# again (benchmark smoke runs and suites labelled "slow" only in the first pass);
# then builds the fuzz harnesses with clang and runs each for 30 s.
# QD_SKIP_SANITIZERS=1 and QD_SKIP_FUZZ=1 leave those passes out.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
qd_setup

echo "== build and test"
qd_build "$QD_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$QD_ROOT/build" && ctest -j "$QD_JOBS" --output-on-failure --timeout 900)

if [ "${QD_SKIP_SANITIZERS:-0}" != "1" ]; then
  echo "== sanitizer build and test"
  qd_build "$QD_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON
  (cd "$QD_ROOT/build-asan" && ctest -j "$QD_JOBS" --output-on-failure --timeout 1800 -LE 'slow|bench')
fi
if [ "${QD_SKIP_FUZZ:-0}" != "1" ]; then
  echo "== fuzz harnesses (clang), 30 s each"
  bash "$QD_ROOT/tests/fuzz/fuzz.sh" --seconds 30 --jobs 2
fi
echo "== all tests passed"
