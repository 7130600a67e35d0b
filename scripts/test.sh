#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds the same
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# again (benchmark smoke runs and suites labelled "slow" only in the first pass),
# and the capture flow's tests once more with ThreadSanitizer;
# last, compiles everything in a Release build, so the optimiser's warnings
# stop the pass too. The tests are switched on whatever an earlier build
# (scripts/play.sh) left in the cache, and a pass that finds no test fails.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
qd_setup
# A whole pass writes about 4 GB of build trees here; a full disk shows up
# later as compiler errors, so say what is free before starting.
qd_free_gb() { df -Pk "$1" 2>/dev/null | awk 'NR == 2 { printf "%d", $4 / 1048576 }'; }
echo "== free disk: $(qd_free_gb "$QD_ROOT") GB here, $(qd_free_gb "${TMPDIR:-/tmp}") GB in ${TMPDIR:-/tmp}"
qd_free_here="$(qd_free_gb "$QD_ROOT")"
if [ "${qd_free_here:-99}" -lt 5 ]; then
  echo "warning: under 5 GB free; the builds below may run out of disk" >&2
fi
# The fuzz harnesses, built with clang in build-fuzz, 30 s each
# (QD_SKIP_FUZZ=1 leaves them out).
if [ "${QD_SKIP_FUZZ:-0}" != "1" ]; then
  echo "== fuzz harnesses"
  bash "$QD_ROOT/tests/fuzz/fuzz.sh" --seconds 30 --jobs 2
fi

echo "== build and test"
qd_build "$QD_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_SANITIZE=OFF -DQD_BUILD_TESTS=ON -DQD_BUILD_BENCHMARKS=ON
(cd "$QD_ROOT/build" && ctest -j "$QD_JOBS" --output-on-failure --no-tests=error --timeout 900)

if [ "${QD_SKIP_SANITIZERS:-0}" != "1" ]; then
  echo "== sanitizer build and test"
  qd_build "$QD_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON -DQD_BUILD_TESTS=ON
  (cd "$QD_ROOT/build-asan" && ctest -j "$QD_JOBS" --output-on-failure --no-tests=error --timeout 1800 -LE 'slow|bench')
  echo "== thread sanitizer build and test of the capture flow"
  cmake -S "$QD_ROOT" -B "$QD_ROOT/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DQD_TSAN=ON -DQD_BUILD_TESTS=ON -DQD_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$QD_ROOT/build-tsan" -j "$QD_JOBS" --target game_face_flow_test game_face_pieces_test
  (cd "$QD_ROOT/build-tsan" && ctest -j "$QD_JOBS" --output-on-failure --no-tests=error --timeout 900 -L game_face -LE 'gl|jni|slow')
fi

if [ "${QD_SKIP_RELEASE:-0}" != "1" ]; then
  echo "== release build (compile only)"
  qd_build "$QD_ROOT/build-release" -DCMAKE_BUILD_TYPE=Release -DQD_BUILD_TESTS=ON -DQD_BUILD_BENCHMARKS=ON
fi
echo "== all tests passed"
