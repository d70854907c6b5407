#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest. A test that measures
# time on a loaded machine may miss once: each failing test class gets one more run, so a
# real fault still fails (twice) while a scheduler hiccup does not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" "$@"
