#!/usr/bin/env bash
# The sanitizer build: builds the whole project with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (every finding fatal), runs the whole test
# suite there, then runs each fuzz target for FUZZ_SECONDS (default 30) on its corpus.
# The fuzz targets run here with a fixed seed (FUZZ_SEED, default 1): every machine makes
# the same inputs in the same order (a faster one goes further), so a verdict can be
# checked beforehand and a finding made again. Searching for new faults is scripts/fuzz.sh's work,
# run for longer with a new seed each time; what it finds joins the corpus, fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
"$root/scripts/deps.sh"
"$root/scripts/deps.sh" sanitize
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIV_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@")
ZIV_FUZZ_BUILD="$build" FUZZ_SEED="${FUZZ_SEED:-1}" "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
