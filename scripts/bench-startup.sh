#!/usr/bin/env bash
# Start-up benchmark: starts the tool N times (default 9) on the virtual block and prints
# the median time from the process start to the main window shown, as the tool measures
# it (ZIV_EXIT_WHEN_SHOWN=1), and the median wall time of the whole process (start, window
# shown, quit). Without a display it runs itself under xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$root/build/bin/ParamZIV8O5"
runs=${1:-9}
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
[ -x "$exe" ] || { echo "Construire d'abord le logiciel (scripts/build.sh)" >&2; exit 1; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

shown=()
wall=()
ZIV_EXIT_WHEN_SHOWN=1 "$exe" >/dev/null 2>&1 || true # warms the file cache
for ((i = 0; i < runs; i++)); do
  t0=$(date +%s%N)
  out=$(ZIV_EXIT_WHEN_SHOWN=1 "$exe" 2>&1 >/dev/null)
  t1=$(date +%s%N)
  ms=$(sed -n 's/^startup_ms=//p' <<<"$out")
  [ -n "$ms" ] || { echo "pas de mesure : $out" >&2; exit 1; }
  shown+=("$ms")
  wall+=($(((t1 - t0) / 1000000)))
done
echo "runs: $runs"
echo "start to main window shown (ms): ${shown[*]}"
echo "median_shown_ms=$(printf '%s\n' "${shown[@]}" | median)"
echo "whole process, start to exit (ms): ${wall[*]}"
echo "median_process_ms=$(printf '%s\n' "${wall[@]}" | median)"
