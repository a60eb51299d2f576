#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time (seconds, default 60).
# Usage: tools/fuzz.sh [seconds] [target...]   Crashes are kept in build-fuzz/crashes/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
tools/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTARVEX_SANITIZE=ON >/dev/null || exit 1
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(sed -n 's/^tarvex_add_fuzzer(\([a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
cmake --build build-fuzz --target "${targets[@]}" || exit 1
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "build-fuzz/corpus/$t/" 2>/dev/null
  log="build-fuzz/$t.log"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "build-fuzz/fuzz/$t" -max_total_time="$seconds" \
    -artifact_prefix="build-fuzz/crashes/$t/" -max_len=4096 "build-fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+|#[0-9]+ *DONE' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "$t: no crash in ${seconds}s ($(tail -n 1 "$log" | cut -c1-100))"
  else
    echo "$t: CRASH (exit $rc), see $log and build-fuzz/crashes/$t/"
    status=1
  fi
done
exit $status
