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
