#!/usr/bin/env bash
# Installs every Debian package the project needs that is not installed yet.
# Package lists live in setup/packages/*.txt (one name per line, '#' comments).
# Usage: setup/install.sh [list-name ...]
# Without names it takes every list the product and its tests need, that is
# all lists but the tools-*.txt ones (generators and trainers, run by hand).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lists=("$@")
if [ ${#lists[@]} -eq 0 ]; then
  for file in "$here"/packages/*.txt; do
    name="$(basename "$file" .txt)"
    case "$name" in tools-*) ;; *) lists+=("$name") ;; esac
  done
fi

wanted=()
for name in "${lists[@]}"; do
  file="$here/packages/$name.txt"
  if [ ! -f "$file" ]; then
    echo "setup: no package list '$name' ($file)" >&2
    exit 2
  fi
  while read -r line; do
    line="${line%%#*}"
    line="$(echo "$line" | xargs)"
    [ -n "$line" ] && wanted+=("$line")
  done < "$file"
done

missing=()
for pkg in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#wanted[@]} packages are installed"
  exit 0
fi

echo "setup: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: installing packages needs root; run: sudo $0 ${lists[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: installed ${#missing[@]} packages"
