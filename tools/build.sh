#!/usr/bin/env bash
# Configures and builds into build/ (or $1). Extra arguments go to cmake's configure step;
# TARVEX_TARGETS names the targets to build (default: all). ccache is used when installed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
# shellcheck disable=SC2086
cmake --build "$dir" ${TARVEX_TARGETS:+--target $TARVEX_TARGETS}
