#!/usr/bin/env bash
# Fetches the extra face photos listed in the positives manifest of the
# face-sources note by package version, keeps only the listed files whose
# SHA-256 matches, and copies them into <work>/photos/faces/ (never
# committed). Debian source tarballs come through a private apt set-up, so
# the machine's own apt configuration is left as it is.
# Usage: tools/networks/fetch_extra.sh [work-dir] [manifest]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="${1:-$root/tools/work}"
manifest="${2:-/work/shared/data/faces-extra-positives.tsv}"
dl="$work/download"
faces="$work/photos/faces"
mkdir -p "$dl" "$faces"

# Private apt configuration whose source list is the machine's Debian list
# with deb-src entries.
aptdir="$dl/apt-src"
if [ ! -f "$aptdir/apt.conf" ]; then
  mkdir -p "$aptdir/lists/partial" "$aptdir/sources.list.d" "$aptdir/cache/archives/partial"
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    > "$aptdir/sources.list.d/debian.sources"
  cat > "$aptdir/apt.conf" <<CONF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$aptdir/sources.list.d";
Dir::State::Lists "$aptdir/lists";
Dir::Cache "$aptdir/cache";
CONF
  APT_CONFIG="$aptdir/apt.conf" apt-get update -q >/dev/null
fi

source_tarball() {  # package version tarball -> path of the checked tarball
  local pkg="$1" version="$2" tarball="$3" dest="$dl/src/$3"
  if [ ! -f "$dest" ]; then
    mkdir -p "$dl/src"
    local line uri sha
    line="$(APT_CONFIG="$aptdir/apt.conf" apt-get source --print-uris -q "$pkg=$version" \
            | awk -v f="$tarball" '$2 == f' | head -n 1)"
    [ -n "$line" ] || { echo "fetch: no source tarball $tarball for $pkg=$version" >&2; return 1; }
    uri="$(echo "$line" | sed "s/^'\([^']*\)'.*/\1/")"
    sha="$(echo "$line" | grep -o 'SHA256:[0-9a-f]*')"
    /usr/lib/apt/apt-helper download-file "$uri" "$dest.part" "$sha" >&2
    mv "$dest.part" "$dest"
  fi
  echo "$dest"
}

binary_package() {  # package version -> unpacked directory
  local pkg="$1" version="$2" dest="$dl/deb/$1_$2"
  if [ ! -d "$dest" ]; then
    mkdir -p "$dl/deb"
    (cd "$dl/deb" && apt-get download -q "$pkg=$version" >&2)
    local deb
    deb="$(ls "$dl/deb/${pkg}_"*.deb | head -n 1)"
    mkdir -p "$dest.tmp" && dpkg -x "$deb" "$dest.tmp" && mv "$dest.tmp" "$dest"
  fi
  echo "$dest"
}

npm_package() {  # package version -> unpacked directory
  local pkg="$1" version="$2" dest="$dl/npm/${1//\//_}_$2"
  if [ ! -d "$dest" ]; then
    mkdir -p "$dl/npm"
    local tgz
    tgz="$(cd "$dl/npm" && npm pack --silent "$pkg@$version" | tail -n 1)"
    mkdir -p "$dest.tmp" && tar -xzf "$dl/npm/$tgz" -C "$dest.tmp" && mv "$dest.tmp" "$dest"
  fi
  echo "$dest"
}

kept=0 dropped=0 skipped=0
while IFS=$'\t' read -r registry pkg version inside sha _rest; do
  [ "$registry" = registry ] && continue
  name="$(basename "$inside")"
  case "$name" in *.mp4) skipped=$((skipped + 1)); continue ;; esac
  out="$faces/x_${pkg//[^A-Za-z0-9]/}_$name"
  case "$name" in *.img) out="${out%.img}.png" ;; esac
  if [ -f "$out" ] && echo "$sha  $out" | sha256sum -c --quiet - 2>/dev/null; then
    kept=$((kept + 1)); continue
  fi
  tmp="$dl/take.tmp"; rm -f "$tmp"
  case "$registry" in
    debian-source)
      tarball="${inside%%:*}"; member="${inside#*:}"
      src="$(source_tarball "$pkg" "$version" "$tarball")"
      tar -xOf "$src" "$member" > "$tmp" ;;
    debian)
      dir="$(binary_package "$pkg" "$version")"
      cp "$dir$inside" "$tmp" ;;
    npm)
      dir="$(npm_package "$pkg" "$version")"
      cp "$dir/$inside" "$tmp" ;;
    *) echo "fetch: unknown registry $registry" >&2; continue ;;
  esac
  if echo "$sha  $tmp" | sha256sum -c --quiet - 2>/dev/null; then
    mv "$tmp" "$out"; kept=$((kept + 1))
  else
    echo "fetch: $registry $pkg $inside differs from its SHA-256: dropped" >&2
    rm -f "$tmp"; dropped=$((dropped + 1))
  fi
done < "$manifest"
echo "fetch: $kept extra face photos kept, $dropped dropped, $skipped videos not used"
