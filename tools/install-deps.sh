#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarvex II need
# (with --client: only those that building and running the client need).
# Only missing packages are installed; apt-get runs as root, through sudo when needed.
set -euo pipefail

packages=(cmake ninja-build g++ lld qt6-base-dev qt6-multimedia-dev libgl-dev librsvg2-bin qtkeychain-qt6-dev)
if [ "${1:-}" != --client ]; then
  packages+=(
    qt6-tools-dev ngircd inspircd openssl xvfb xdotool imagemagick clang-14 libclang-rt-14-dev
    appstream desktop-file-utils lintian file fakeroot dpkg-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
