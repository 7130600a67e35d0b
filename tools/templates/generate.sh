#!/usr/bin/env bash
# Regenerates the face kit's content under assets/kit (see README.md):
# draws the templates, items and common parts with Debian's python3 (cairo,
# Pillow), builds template_pack and writes every file through the kit's
# writers. Usage: tools/templates/generate.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
art="$build/templates-art"
export PYTHONDONTWRITEBYTECODE=1

echo "drawing into $art"
rm -rf "$art"
/usr/bin/python3 "$here/draw.py" "$art"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j4 --target template_pack >/dev/null
"$build/tools/templates/template_pack" "$art" "$root/assets/kit"
/usr/bin/python3 "$here/sheets.py" "$art" "$root/assets/contact/templates.png"

# Contact sheets of the renders: the stand-in face on every template, and
# the committed test photo through the kit's analysis (left out, with a
# note, while the analysis lacks a resource).
cmake --build "$build" -j4 --target template_previews qd_packaged_assets >/dev/null
packaged="$build/packaged"
rm -rf "$build/template-renders" "$build/template-renders-photo"
"$build/tools/templates/template_previews" "$packaged" "$build/template-renders" >/dev/null
/usr/bin/python3 "$here/sheets.py" --renders "$build/template-renders" "$root/assets/contact/template_renders.png"
if "$build/tools/templates/template_previews" "$packaged" "$build/template-renders-photo" \
     "$root/tests/fixtures/faces/astronaut.png" >/dev/null; then
  /usr/bin/python3 "$here/sheets.py" --renders "$build/template-renders-photo" \
    "$root/assets/contact/template_renders_photo.png"
else
  echo "the test photo did not synthesise (see above); its contact sheet is not made"
fi
