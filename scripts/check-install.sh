#!/usr/bin/env bash
# Checks what a user gets from the Release build (build/) when installing it: `cmake --install`
# into a fresh prefix gives both programs, their help and manual pages, the changelog and the
# copyright statement, two desktop entries and their AppStream data that validate, and the icons
# the entries name, and nothing of the tests; the programs are hardened; the Debian package holds
# the same under /usr, depends on the packages that hold the libraries the programs link here and
# passes lintian; the installed and the unpacked programs open their installed help, carry their
# desktop identity on X11 and Wayland and end with 0 (tests/desktop/check_installed, on servers of
# its own); and the install is removed again as the README says, however much ran in the build
# folder after it. The package is made in a folder of the check's own.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "check-install: $*" >&2
  failures=$((failures + 1))
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# The files a desktop needs, and only those: the two programs are all that goes into bin, and
# no test, benchmark or fuzz target is installed anywhere.
for f in bin/chirps bin/Lagmeter share/ionarvo/help/Ionarvoh.html share/ionarvo/help/Lgmhelp.html \
  share/man/man1/chirps.1.gz share/man/man1/Lagmeter.1.gz share/doc/ionarvo/changelog.gz \
  share/doc/ionarvo/copyright; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
others="$(find "$prefix/bin" -mindepth 1 ! -name chirps ! -name Lagmeter)"
[ -z "$others" ] || fail "installed beside the programs: $others"
stray="$(find "$prefix" -name 'test_*' -o -name 'bench_*' -o -name 'fuzz_*' -o -name '*_check' \
  -o -name 'lib*.a' -o -name '*.h')"
[ -z "$stray" ] || fail "installed, but none of the programs' files: $stray"

# What the install put in place is what its record lists, all of it under the prefix.
record="$prefix/share/ionarvo/installed-files.txt"
if [ -f "$record" ]; then
  unlisted="$(comm -23 <(find "$prefix" ! -type d | sort) <(sort "$record"))"
  [ -z "$unlisted" ] || fail "installed, but not in $record: $unlisted"
  outside="$(grep -v "^$prefix/" "$record" || true)"
  [ -z "$outside" ] || fail "$record lists files outside the prefix: $outside"
else
  fail "the install left no record of its files: $record"
fi

# Debian's hardening, seen in the programs themselves.
for program in "$prefix"/bin/*; do
  readelf -dW "$program" >"$work/dynamic.txt"
  grep -q 'FLAGS_1.*\bNOW\b' "$work/dynamic.txt" || fail "$program does not bind at once (BIND_NOW)"
  grep -q 'FLAGS_1.*\bPIE\b' "$work/dynamic.txt" || fail "$program is not position-independent"
  readelf -lW "$program" >"$work/segments.txt"
  grep -q GNU_RELRO "$work/segments.txt" || fail "$program has no read-only relocations"
  readelf --dyn-syms -W "$program" >"$work/symbols.txt"
  grep -q ' __[a-z_]*_chk\b' "$work/symbols.txt" || fail "$program calls no fortified function"
  grep -q ' __stack_chk_fail\b' "$work/symbols.txt" || fail "$program has no stack protector"
done

for id in org.palvenor.Ionarvo org.palvenor.Lagmeter; do
  entry="$prefix/share/applications/$id.desktop"
  metainfo="$prefix/share/metainfo/$id.metainfo.xml"
  desktop-file-validate "$entry" || fail "$entry does not validate"
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" ||
    fail "$metainfo does not validate: $(cat "$work/appstream.txt")"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  [ "$icon" = "$id" ] || fail "$entry names the icon '$icon'"
  for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png"
    [ "$(file -b "$png" 2>/dev/null | cut -d, -f1-2)" = "PNG image data, $size x $size" ] ||
      fail "no $size x $size icon: $png"
  done
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
  program="$(sed -n 's/^TryExec=//p' "$entry")"
  [ -x "$prefix/bin/$program" ] || fail "$entry starts '$program', which is not installed"
done

# The package: its control data, its files, and its contents unpacked.
arch="$(dpkg --print-architecture)"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.txt" 2>&1) ||
  fail "cpack: $(cat "$work/cpack.txt")"
deb="$(ls "$work/package"/ionarvo_*_"$arch".deb)"

# Whether a control field's list names the package, alone or as an alternative.
names() {
  tr ',|' '\n\n' <<<"$1" | sed 's/^ *//; s/[ (].*//' | grep -x "$2" >/dev/null
}
# The package that holds the library a program loads, as this machine resolves it (a merged /usr
# may name it either way).
library_package() {
  local path candidate owner
  path="$(ldd "$1" | awk -v lib="$2" '$1 == lib { print $3 }')"
  [ -n "$path" ] || return 0
  for candidate in "$path" "/usr${path#/usr}" "${path#/usr}" "$(readlink -f "$path")"; do
    owner="$(dpkg-query -S "$candidate" 2>/dev/null | sed -n '1{s/: .*//; s/[:,].*//; p}')" || true
    if [ -n "$owner" ]; then
      echo "$owner"
      return 0
    fi
  done
}
depends="$(dpkg-deb -f "$deb" Depends)"
for program in "$prefix"/bin/*; do
  for lib in $(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    package="$(library_package "$program" "$lib")"
    if [ -z "$package" ]; then
      fail "$program needs $lib, which no package here holds"
    elif ! names "$depends" "$package"; then
      fail "$deb does not depend on $package, which holds $lib: $depends"
    fi
  done
done
names "$depends" fonts-liberation2 || fail "$deb does not depend on fonts-liberation2: $depends"
names "$(dpkg-deb -f "$deb" Recommends)" xdg-utils || fail "$deb does not recommend xdg-utils"
[ "$(dpkg-deb -f "$deb" Package)" = ionarvo ] || fail "$deb is not the package ionarvo"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files.txt"
for f in ./usr/bin/chirps ./usr/bin/Lagmeter ./usr/share/ionarvo/help/Ionarvoh.html \
  ./usr/share/applications/org.palvenor.Ionarvo.desktop ./usr/share/doc/ionarvo/copyright; do
  grep -qx "$f" "$work/files.txt" || fail "$deb does not hold $f"
done
# Debian's own check of the package: no error or warning, no program left unhardened
# (informational tags); a tag kept on purpose is overridden in the package, with why.
if command -v lintian >/dev/null; then
  # lintian leaves its ELF cache behind in TMPDIR: the check's own folder, removed at the end.
  TMPDIR="$work" lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
    fail "lintian: $(grep '^[A-Z]: ' "$work/lintian.txt" || cat "$work/lintian.txt")"
  ! grep ': hardening-' "$work/lintian.txt" || fail "lintian finds the programs unhardened"
else
  fail "lintian is missing, so the package went unchecked: install it (scripts/setup.sh does)"
fi
dpkg-deb -x "$deb" "$work/unpacked"

# The programs run from the install and from the unpacked package.
cmake --build "$build" --target check_installed >/dev/null
for p in "$prefix" "$work/unpacked/usr"; do
  IONARVO_PREFIX="$p" "$build/tests/desktop/check_installed" >"$work/run.txt" 2>&1 ||
    fail "the programs installed in $p: $(cat "$work/run.txt")"
done

# Uninstalled as the README says, after the package was made in the same build folder: nothing
# of the install is left in the prefix.
if [ -f "$record" ]; then
  xargs -d '\n' rm -fd <"$record" || fail "uninstalling from $record failed"
  left="$(find "$prefix" ! -type d -o -type d -name ionarvo)"
  [ -z "$left" ] || fail "left after uninstalling: $left"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-install: $failures failed" >&2
  exit 1
fi
echo "check-install: the package and the install into a prefix are whole"
