#!/usr/bin/env bash
# Builds the fuzz harnesses with clang in their own build directory and runs
# each one, at most --jobs at a time, from its seed corpus.
#
#   tests/fuzz/fuzz.sh --seconds 30                 CI: 30 s a harness
#   tests/fuzz/fuzz.sh --runs 10000000 --jobs 2     a long campaign
#   tests/fuzz/fuzz.sh --seconds 7200 cascade png   chosen harnesses only
#
# Options: --seconds N (time a harness), --runs N (executions a harness;
# --seconds then caps it), --jobs J (harnesses at once, default 2),
# --build-dir DIR (default build-fuzz), --no-build.
# What a run finds goes to <build>/fuzz/corpus/<name>; a crash input to
# <build>/fuzz/artifacts/<name>/ and the run fails. Each harness's log is
# <build>/fuzz/logs/<name>.log; a table of executions and corpus sizes ends
# the run. A crash input, once fixed, belongs in tests/fuzz/seeds/<name>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds=0 runs=0 jobs=2 build="$root/build-fuzz" do_build=1 names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
if [ "$seconds" = 0 ] && [ "$runs" = 0 ]; then seconds=30; fi

if [ "$do_build" = 1 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_FUZZ=ON \
    -DQD_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "${QD_JOBS:-4}" --target fuzzers
fi
if [ ${#names[@]} -eq 0 ]; then
  for dir in "$build"/fuzz/seeds/*/; do names+=("$(basename "$dir")"); done
fi

mkdir -p "$build/fuzz/logs"
export QD_SOURCE_DIR="$root"  # harnesses that read fixtures find them here
run_one() {
  local name="$1" program
  program="$(find "$build/tests/fuzz" -maxdepth 1 -name "fuzz_$name" -type f | head -n 1)"
  [ -x "$program" ] || { echo "fuzz.sh: no harness fuzz_$name" >&2; return 2; }
  local corpus="$build/fuzz/corpus/$name" artifacts="$build/fuzz/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  local limits=(-rss_limit_mb=2560 -timeout=60 -print_final_stats=1 -artifact_prefix="$artifacts")
  [ "$seconds" != 0 ] && limits+=(-max_total_time="$seconds")
  [ "$runs" != 0 ] && limits+=(-runs="$runs")
  local status=0
  "$program" "${limits[@]}" "$corpus" "$build/fuzz/seeds/$name" >"$build/fuzz/logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$build/fuzz/logs/$name.status"
}

for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $name"
  rm -f "$build/fuzz/logs/$name.status"
  run_one "$name" &
done
wait
failed=()
for name in "${names[@]}"; do
  [ "$(cat "$build/fuzz/logs/$name.status" 2>/dev/null || echo 2)" = 0 ] || failed+=("$name")
done

printf '%-18s %14s %10s %12s\n' harness executions corpus "corpus bytes"
for name in "${names[@]}"; do
  log="$build/fuzz/logs/$name.log"
  execs="$(grep -o 'number_of_executed_units: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || echo '?')"
  files="$(find "$build/fuzz/corpus/$name" -type f | wc -l)"
  bytes="$(du -sb "$build/fuzz/corpus/$name" | cut -f1)"
  printf '%-18s %14s %10s %12s\n' "$name" "$execs" "$files" "$bytes"
done
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "fuzz: $name failed; see $build/fuzz/logs/$name.log" >&2
    tail -n 40 "$build/fuzz/logs/$name.log" >&2
  done
  exit 1
fi
echo "fuzz: every harness ran without a crash"
