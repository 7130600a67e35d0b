# Shared by the scripts: installs what is missing, then configures and builds.
# Usage: source scripts/common.sh; qd_setup; qd_build <build-dir> [cmake args...]
set -euo pipefail
QD_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QD_JOBS="${QD_JOBS:-$(nproc)}"

qd_setup() {
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
    "$QD_ROOT/setup/install.sh" >/dev/null 2>&1 || sudo "$QD_ROOT/setup/install.sh"
  else
    "$QD_ROOT/setup/install.sh"
  fi
}

qd_build() {
  local dir="$1"; shift
  cmake -S "$QD_ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$QD_JOBS"
}
