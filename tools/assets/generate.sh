#!/usr/bin/env bash
# Regenerates every packaged asset (see README.md). Uses Debian's python3,
# which has the cairo and Pillow modules of setup/packages/tools-assets.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export PYTHONDONTWRITEBYTECODE=1
exec /usr/bin/python3 "$here/generate.py" "$@"
