#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool (on the virtual block by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/bin/ParamZIV8O5" "$@"
