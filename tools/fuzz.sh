#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them side by side for a fixed time (seconds,
# default 60), then reports per target: executions, coverage, crashes.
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

run_target() {
  local t=$1
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "build-fuzz/corpus/$t/" 2>/dev/null
  XDG_RUNTIME_DIR=$(mktemp -d) QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$t/" -max_len=4096 "build-fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1
  echo $? >"build-fuzz/$t.rc"
}

for t in "${targets[@]}"; do run_target "$t" & done
wait

status=0
for t in "${targets[@]}"; do
  log="build-fuzz/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  crashes=$(find "build-fuzz/crashes/$t" -type f | wc -l)
  if [ "$(cat "build-fuzz/$t.rc")" -eq 0 ]; then
    echo "$t: ${seconds}s, ${runs:-?} executions, ${cov:-no coverage line}, no crash (${crashes} old artifacts)"
  else
    echo "$t: CRASH after ${runs:-?} executions, ${cov:-?}; see $log and build-fuzz/crashes/$t/"
    status=1
  fi
done
exit $status
