#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite offscreen: once as built for
# users, once more built with AddressSanitizer and UndefinedBehaviorSanitizer
# (set TARVEX_SKIP_SANITIZE=1 to run only the first pass).
set -euo pipefail
unset TARVEX_TARGETS   # the whole project, whatever the caller chose for ./run.sh
cd "$(dirname "$0")"
tools/install-deps.sh
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime"
jobs=$(nproc)

tools/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

if [ -z "${TARVEX_SKIP_SANITIZE:-}" ]; then
  echo "== The same suite under AddressSanitizer and UndefinedBehaviorSanitizer =="
  tools/build.sh build-asan -DTARVEX_SANITIZE=ON
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$PWD/tools/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
fi
