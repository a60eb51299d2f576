#!/usr/bin/env bash
# Installs what is missing, builds the client alone (not the tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --client
TARVEX_TARGETS=tarvex2 tools/build.sh build
exec build/app/tarvex2 "$@"
