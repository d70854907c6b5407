#!/usr/bin/env bash
# Checks that every C++ file of the repository is laid out as .clang-format says; lists
# the files that are not and fails. "check-format.sh --fix" lays them out instead.
# Data tables of the tests (the _data() functions) keep their hand-made columns between
# "clang-format off" and "clang-format on".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || "$root/scripts/deps.sh" format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  echo "Mise en forme différente de .clang-format (scripts/check-format.sh --fix) :" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "Mise en forme : ${#files[@]} fichiers conformes."
