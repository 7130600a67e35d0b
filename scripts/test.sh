#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds the same
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# again (benchmark smoke runs and suites labelled "slow" only in the first pass).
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
echo "== all tests passed"
