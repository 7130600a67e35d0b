#!/usr/bin/env bash
# The mirror-consistent labels: each face's 68 points averaged with those the
# labeller finds on its photo's mirror image, turned back (label_symmetry.h).
# The network validation and the cascade validation both measure against them.
# Usage: tools/networks/mirror_labels.sh <build-dir> <landmark-model> <work-dir>
#   needs <work-dir>/points.tsv and <work-dir>/ppm from the labelling step;
#   writes <work-dir>/points_symmetric.tsv (and the mirrored photos' labels).
set -euo pipefail

build="$1"
model="$2"
work="$3"
rm -rf "$work/mirrored" "$work/mirrored-ppm"
mkdir -p "$work/mirrored" "$work/mirrored-ppm"
"$build/tools/networks/networks_labels" mirror "$work/mirrored" "$work"/ppm/*.ppm
"$build/tools/cascades/cascade_label" --points "$work/points_mirrored.tsv" "$model" "$work/mirrored-ppm" \
  "$work/faces_mirrored.tsv" "$work"/mirrored/*.png
"$build/tools/networks/networks_labels" join "$work/points.tsv" "$work/points_mirrored.tsv" "$work/ppm" \
  "$work/points_symmetric.tsv"
