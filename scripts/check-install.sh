#!/usr/bin/env bash
# Checks what a user gets from the Release build (build/) when installing it: `cmake --install`
# into a fresh prefix gives both programs, their help and manual pages, the changelog, two desktop
# entries and their AppStream data that validate, and the icons the entries name, and nothing of
# the tests; the Debian package holds the same under /usr with Depends from the programs'
# libraries; and the installed and the unpacked programs open their installed help and end with 0
# (tests/desktop/check_installed, on an X server of its own).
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
  share/man/man1/chirps.1.gz share/man/man1/Lagmeter.1.gz share/doc/ionarvo/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
others="$(find "$prefix/bin" -mindepth 1 ! -name chirps ! -name Lagmeter)"
[ -z "$others" ] || fail "installed beside the programs: $others"
stray="$(find "$prefix" -name 'test_*' -o -name 'bench_*' -o -name 'fuzz_*' -o -name '*_check' \
  -o -name 'lib*.a' -o -name '*.h')"
[ -z "$stray" ] || fail "installed, but none of the programs' files: $stray"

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
rm -f "$build"/ionarvo_*_"$arch".deb
(cd "$build" && cpack -G DEB >"$work/cpack.txt" 2>&1) || fail "cpack: $(cat "$work/cpack.txt")"
deb="$(ls "$build"/ionarvo_*_"$arch".deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6widgets6 libqt6gui6 libasound2 libc6 libstdc++6 fonts-liberation2; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "$deb does not depend on $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = ionarvo ] || fail "$deb is not the package ionarvo"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files.txt"
for f in ./usr/bin/chirps ./usr/bin/Lagmeter ./usr/share/ionarvo/help/Ionarvoh.html \
  ./usr/share/applications/org.palvenor.Ionarvo.desktop; do
  grep -qx "$f" "$work/files.txt" || fail "$deb does not hold $f"
done
dpkg-deb -x "$deb" "$work/unpacked"

# The programs run from the install and from the unpacked package.
cmake --build "$build" --target check_installed >/dev/null
for p in "$prefix" "$work/unpacked/usr"; do
  IONARVO_PREFIX="$p" "$build/tests/desktop/check_installed" >"$work/run.txt" 2>&1 ||
    fail "the programs installed in $p: $(cat "$work/run.txt")"
done

if [ "$failures" -gt 0 ]; then
  echo "check-install: $failures failed" >&2
  exit 1
fi
echo "check-install: $deb and the install into a prefix are whole"
