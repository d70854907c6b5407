#!/usr/bin/env bash
# Builds the fuzz targets with Clang in build-fuzz/ and runs each for SECONDS (default 60)
# on its seed corpus (fuzz/corpus/<target>) and dictionary (fuzz/dict/<target>.dict).
# What a run adds to the corpus stays in the build folder; an input that makes a target
# fail is kept in <build>/fuzz-findings/<target>/ until the next run. Prints, per target, the runs made, the
# coverage reached (libFuzzer's cov: and ft: figures) and the findings; exits 1 when a
# target found something.
#   ZIV_FUZZ_BUILD=DIR   build folder to use instead of build-fuzz/ (a Clang build)
#   FUZZ_SEED=N          libFuzzer's seed; 0 (the default) draws a new one each run. With a
#                        fixed seed and the same corpus a run makes the same inputs again,
#                        so what it finds can be found again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${ZIV_FUZZ_BUILD:-$root/build-fuzz}
targets=(ini programme readback virtual_block exchanges)

"$root/scripts/deps.sh"
"$root/scripts/deps.sh" sanitize
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target ziv_fuzz_targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
summary=()
for t in "${targets[@]}"; do
  work="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings/$t"
  log="$build/fuzz-logs/$t.log"
  rm -rf "$findings" # what the previous run found was reported then
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  echo "== fuzz_$t: ${seconds} s" >&2
  status=0
  "$build/fuzz/fuzz_$t" -seed="${FUZZ_SEED:-0}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$root/fuzz/dict/$t.dict" -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$findings" -type f | wc -l)
  if ((status != 0)); then
    failed=1
    grep -E 'ERROR|runtime error|^[a-z].*: \[|SUMMARY' "$log" | head -5 >&2 || true
  fi
  summary+=("fuzz_$t: runs ${runs:-?}, cov ${cov:-?}, ft ${ft:-?}, findings $found, exit $status")
done
printf '%s\n' "${summary[@]}"
exit $failed
