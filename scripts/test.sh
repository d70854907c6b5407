#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest, each test class as an
# entry of its own. A red test is a fault: nothing is run again until it passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
