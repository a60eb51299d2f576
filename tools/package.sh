#!/usr/bin/env bash
# Builds the programs into build/ (or $1) and makes the Debian package there with cpack.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
TARVEX_TARGETS="tarvex2 vbsrun" tools/build.sh "$dir"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/tarvex2_*.deb
