#!/usr/bin/env bash
# The Debian package, built by CPack from the build folder's programs into a temporary
# folder: its files, its menu entry and file type, its dependencies, its manual pages and
# changelog, what lintian says of it, and the installed layout at work (unpacked in a
# temporary folder, away from /usr: the tool must find its data relative to itself and make
# the user's settings copy).
#   CheckDebianPackage.sh BUILD_DIR SOURCE_DIR [CPACK [lintian]]
# With "lintian", lintian must report no error or warning but the missing copyright file
# (the maker's to state); without it (the sanitizer build's package) lintian is not run.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cpack=${3:-cpack}
run_lintian=${4:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# 1. The package.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb in ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
pass "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

# 2. Its files.
dpkg-deb -c "$deb" >"$tmp/contents"
root=$tmp/root
dpkg-deb -x "$deb" "$root"
share=./usr/share
for f in ./usr/bin/ParamZIV8O5 ./usr/bin/ziv8o5 ./usr/bin/ziv_virtual_block; do
  grep -Eq "^-rwxr-xr-x .* $f\$" "$tmp/contents" && pass "$f, executable" || fail "$f missing or not executable"
done
for f in $share/paramziv8o5/ParamZIV8O5.INI $share/paramziv8o5/Dico.ini \
         $share/paramziv8o5/Pictos/LedVerte.bmp $share/paramziv8o5/Pictos/FormeEquations/Type22.bmp \
         $share/applications/paramziv8o5.desktop $share/mime/packages/paramziv8o5.xml \
         $share/icons/hicolor/128x128/apps/paramziv8o5.png $share/icons/hicolor/48x48/apps/paramziv8o5.png; do
  grep -Eq " $f\$" "$tmp/contents" && pass "$f" || fail "$f missing"
done
built=$(cd "$build/bin" && find Pictos -type f | wc -l)
packed=$(grep -c " $share/paramziv8o5/Pictos/.*[^/]\$" "$tmp/contents" || true)
[ "$built" -eq "$packed" ] && pass "all $built pictures" || fail "$packed pictures packed, $built built"

for f in ParamZIV8O5.INI Dico.ini; do
  cmp -s "$source/data/$f" "$root/usr/share/paramziv8o5/$f" && pass "$f as shipped" || fail "$f differs from data/$f"
done

# 2b. The manual pages (French, the tool's language, and English), the changelog, the
# description.
programs=(ParamZIV8O5 ziv8o5 ziv_virtual_block)
for p in "${programs[@]}"; do
  for f in $share/man/man1/$p.1.gz $share/man/en/man1/$p.1.gz; do
    grep -Eq "^-rw-r--r-- .* $f\$" "$tmp/contents" && pass "$f" || fail "$f missing or not rw-r--r--"
  done
done
changelog=$root/usr/share/doc/paramziv8o5/changelog.Debian.gz
version=$(dpkg-deb -f "$deb" Version)
if [ -f "$changelog" ]; then
  logged=$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version 2>&1) || true
  [ "$logged" = "$version" ] && pass "changelog's first entry is $version" \
    || fail "changelog's first entry is '$logged', the package is $version (packaging/changelog)"
else
  fail "no changelog.Debian.gz"
fi
long=$(dpkg-deb -f "$deb" Description | awk 'length > 79')
[ -z "$long" ] && pass "description lines under 80 characters" || fail "description lines too long: $long"

# 3. The menu entry: valid, opening .KRV files with the tool, with its icon.
desktop=$root/usr/share/applications/paramziv8o5.desktop
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] && pass "desktop-file-validate" \
    || fail "desktop-file-validate: $out"
else
  echo "note: desktop-file-validate not installed, entry not validated"
fi
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key 'Exec')" = "ParamZIV8O5 %f" ] && pass "Exec" || fail "Exec=$(key 'Exec')"
[ -n "$(key 'Name\[fr\]')" ] && [ -n "$(key 'Name\[en\]')" ] && pass "French and English names" || fail "names"
key Categories | grep -q "Development;Electronics;" && pass "categories" || fail "Categories=$(key Categories)"
[ -f "$root/usr/share/icons/hicolor/128x128/apps/$(key Icon).png" ] && pass "icon" || fail "Icon=$(key Icon) not packed"
mimetype=$(key MimeType | cut -d';' -f1)

# 4. The file type: .KRV in both cases, the type the menu entry handles.
xml=$root/usr/share/mime/packages/paramziv8o5.xml
grep -q "type=\"$mimetype\"" "$xml" && pass "MIME type $mimetype" || fail "MIME type $mimetype not in $(basename "$xml")"
if command -v update-mime-database >/dev/null; then
  cp -r "$root/usr/share/mime" "$tmp/mime"
  update-mime-database "$tmp/mime" 2>"$tmp/mime.log" || fail "update-mime-database: $(cat "$tmp/mime.log")"
  # A glob without the "cs" flag matches both "x.KRV" and "x.krv".
  grep -Eq "^[0-9]+:$mimetype:\*\.krv\$" "$tmp/mime/globs2" && pass "glob *.krv, any case" \
    || fail "no case-blind *.krv glob in globs2: $(grep "$mimetype" "$tmp/mime/globs2")"
else
  grep -Eq 'pattern="\*\.krv"' "$xml" && ! grep -q 'case-sensitive="true"' "$xml" && pass "glob" || fail "glob"
fi

# 5. The control file: Qt 6 runtime packages found by the package tools.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
  grep -Eq "(^|, )$lib[a-z0-9]* " <<<"$depends" && pass "depends on $lib" || fail "no $lib in Depends: $depends"
done
grep -Eq "(^|, )qt6-translations-l10n(,|$| )" <<<"$depends" && pass "depends on Qt's translations" ||
  fail "no qt6-translations-l10n in Depends: $depends"
for driver in libqt6sql6-sqlite libqt6sql6-psql; do
  grep -Eq "(^|, )$driver(,|$| )" <<<"$depends" && pass "depends on $driver" || fail "no $driver in Depends: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = paramziv8o5 ] && pass "package name" || fail "Package=$(dpkg-deb -f "$deb" Package)"

# 6. The unpacked tool at work, started from its binary folder with an empty home.
home=$tmp/home
mkdir -p "$home"
run() { env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
            QT_QPA_PLATFORM=offscreen "$@"; }
printf '[PARAMETRES]\r\nK00=07\r\nK01=01\r\nK0D=7\r\n[EQUATION0]\r\nNom=Pompe\r\nType=9\r\nBit1=ent1p\r\nBit2=pow1\r\n' \
  >"$tmp/prog.KRV"
# The command line before the tool ever ran: the shipped settings file (its addressing table).
if out=$(run timeout 60 "$root/usr/bin/ziv8o5" records "$tmp/prog.KRV" 2>&1) && [ -n "$out" ]; then
  pass "ziv8o5 reads the shipped settings"
else
  fail "ziv8o5 records: $out"
fi
if out=$(run ZIV_EXIT_WHEN_SHOWN=1 timeout 60 "$root/usr/bin/ParamZIV8O5" 2>&1); then
  pass "ParamZIV8O5 starts from the unpacked package ($(grep -o 'startup_ms=[0-9]*' <<<"$out"))"
else
  fail "ParamZIV8O5 from the unpacked package: $out"
fi
copy=$home/.config/ParamZIV8O5/ParamZIV8O5.INI
cmp -s "$copy" "$source/data/ParamZIV8O5.INI" && pass "user's settings copy made" || fail "no user's copy $copy"

# 7. The manual from the unpacked package: each page renders without a warning; "man
# ziv8o5" finds the French page, "man -L en ziv8o5" the English one; the page's commands
# are those the program describes with "COMMANDE --help".
for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/en/man1/*.1.gz; do
  name=${page#"$root"/usr/share/man/}
  if warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) && [ -z "$warnings" ]; then
    pass "man -l $name, no warning"
  else
    fail "man -l $name: $warnings"
  fi
  whatis=$(lexgrog "$page" 2>&1) && pass "whatis: ${whatis#*: }" || fail "lexgrog $name: $whatis"
done
manual() { env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MANWIDTH=80 MANPATH="$root/usr/share/man" man "$@" 2>&1; }
if out=$(manual ziv8o5) && grep -q "^NOM" <<<"$out" && grep -q "^COMMANDES" <<<"$out"; then
  pass "man ziv8o5: the French page"
else
  fail "man ziv8o5: $(head -5 <<<"$out")"
fi
if out=$(manual -L en ziv8o5) && grep -q "^NAME" <<<"$out" && grep -q "^EXIT STATUS" <<<"$out"; then
  pass "man -L en ziv8o5: the English page"
else
  fail "man -L en ziv8o5: $(head -5 <<<"$out")"
fi
mapfile -t paged < <(zcat "$root/usr/share/man/man1/ziv8o5.1.gz" | sed -n 's/^\.SS //p')
listed=$(run "$root/usr/bin/ziv8o5" --help | sed -n '/^Commandes :$/,/^$/p' | awk '/^  [^ ]/ {print $1}')
[ "${paged[*]}" = "$(echo $listed)" ] && pass "the page's commands: ${paged[*]}" \
  || fail "commands of the page (${paged[*]}) differ from ziv8o5 --help's ($(echo $listed))"
for c in "${paged[@]}"; do
  run "$root/usr/bin/ziv8o5" "$c" --help >/dev/null 2>&1 || fail "ziv8o5 $c --help"
done

# 8. What lintian says: nothing but the missing copyright file.
if [ "$run_lintian" = lintian ]; then
  lintian "$deb" >"$tmp/lintian.txt" 2>&1 || true
  others=$(grep -E '^[EW]: ' "$tmp/lintian.txt" | grep -Ev '^E: paramziv8o5: no-copyright-file$' || true)
  [ -z "$others" ] && pass "lintian: $(grep -Ec '^[EW]: ' "$tmp/lintian.txt") error(s)/warning(s), the copyright file only" \
    || fail "lintian: $others"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
