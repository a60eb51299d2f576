#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarvex II.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh build
exec build/app/tarvex2
