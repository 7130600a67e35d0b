#!/usr/bin/env bash
# The whole network pipeline in one command (see README.md): tool packages,
# build, photos, labels (and the mirror-consistent ones the validation
# measures against), training (the mouth pair first, see README.md), tables
# and the validation report.
# Usage: tools/networks/run.sh [quick|tune]
#   quick: a small run into tools/work/kit-quick
#   tune:  trained without a fifth of the training identities and measured on
#          them, into tools/work/kit-tune (for choosing settings)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$root/tools/work"
cd "$root"
setup/install.sh tools-cascades
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 3 --target cascade_label networks_labels networks_train networks_validate
tools/cascades/fetch.sh "$work"
tools/networks/fetch_extra.sh "$work"
mkdir -p "$work/ppm"
model=/usr/share/dlib/shape_predictor_68_face_landmarks.dat
build/tools/cascades/cascade_label --points "$work/points.tsv" "$model" "$work/ppm" "$work/faces.tsv" \
  "$work"/photos/faces/*
# The labels the analysis is measured against: each face's points averaged
# with those found on its photo's mirror image (see label_symmetry.h).
tools/networks/mirror_labels.sh build "$model" "$work"
kit="$root/assets/kit"
validate=()
if [ "${1:-}" = quick ]; then
  kit="$work/kit-quick"
  mkdir -p "$kit"
  cp "$root"/assets/kit/pb*machineparam "$kit/"
elif [ "${1:-}" = tune ]; then
  kit="$work/kit-tune"
  validate=(--tune)
  mkdir -p "$kit"
  cp -r "$root"/assets/kit/. "$kit/"
fi
build/tools/networks/networks_train "$work" "$kit" ${1:-} mouth-first > "$work/networks.log" 2>&1 || {
  tail -n 20 "$work/networks.log" >&2
  exit 1
}
build/tools/networks/networks_validate "${validate[@]}" "$work" "$kit" "$kit/analysis_validation.md" \
  >> "$work/networks.log" 2>&1
echo "networks: written into $kit (log: $work/networks.log)"
