#!/usr/bin/env bash
# Installs the Debian packages the tool needs to build, test and run (as root, or
# through sudo), skipping those already installed. "deps.sh sanitize" installs instead the
# tools of the sanitizer build and of the fuzz targets (scripts/sanitize.sh, scripts/fuzz.sh);
# "deps.sh format" the layout checker (scripts/check-format.sh).
set -euo pipefail
# fonts-liberation2: Arial's metrics, which the printed technical file is laid out for;
# poppler-utils: the tests read the technical file's PDF back (pdftotext) and render it;
# qt6-translations-l10n: Qt's own buttons and file dialogs in the tool's language;
# libqt6sql6-sqlite, libqt6sql6-psql: Qt SQL's drivers of the flash records (the station's
# SQLite database, the factory's PostgreSQL server); libsqlite3-dev: the station's database
# keeps its journal files, a setting of the SQLite library under Qt's driver; postgresql:
# the server the tests start; libssl-dev: OpenSSL's SHA-256 for the chain of the records.
packages=(build-essential cmake qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev
          libgl1-mesa-dev xvfb xauth fonts-dejavu-core qt6-translations-l10n
          fonts-liberation2 poppler-utils libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev postgresql libssl-dev
          dpkg-dev desktop-file-utils shared-mime-info man-db lintian) # the Debian package and its checks
# Clang, its sanitizer and libFuzzer runtimes, and llvm-symbolizer for readable reports.
sanitize_packages=(clang libclang-rt-dev llvm)
if [ "${1:-}" = sanitize ]; then
  packages=("${sanitize_packages[@]}")
elif [ "${1:-}" = format ]; then
  packages=(clang-format)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installation des paquets : ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
