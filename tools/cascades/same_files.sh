#!/usr/bin/env bash
# Checks that the trainer writes the same four cascade files on any number
# of threads: a quick training (cascade_train ... quick) on 5, 3 and 1
# threads over the labelled photos train.sh left in the work directory,
# the files compared byte for byte. About 2.5 minutes.
# Usage: tools/cascades/same_files.sh [build-dir] [work-dir]
# QD_TRAIN_CPUS (a taskset list, e.g. 10-14) pins the trainings.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
work="${2:-$root/tools/work}"
pin=()
[ -n "${QD_TRAIN_CPUS:-}" ] && pin=(taskset -c "$QD_TRAIN_CPUS")
[ -f "$work/faces.tsv" ] || { echo "same_files: no labelled photos in $work (run train.sh first)" >&2; exit 1; }

for threads in 5 3 1; do
  out="$work/same-files/$threads"
  rm -rf "$out"
  mkdir -p "$out"
  "${pin[@]}" "$build/tools/cascades/cascade_train" "$work" "$out" quick "threads=$threads" 2> "$out/train.log"
done
status=0
for file in pbface020machineparam pbface0machineparam pbface20machineparam pbeyemachineparam; do
  for threads in 3 1; do
    cmp "$work/same-files/5/$file" "$work/same-files/$threads/$file" || status=1
  done
done
if [ "$status" -eq 0 ]; then
  echo "same_files: the four files are the same on 5, 3 and 1 threads"
  rm -rf "$work/same-files"
else
  echo "same_files: the files differ (runs and logs kept in $work/same-files)" >&2
fi
exit "$status"
