#!/usr/bin/env bash
# Installs what the project needs on a bare Debian machine (only what is missing):
#   scripts/setup.sh            the programs and every test and check (scripts/test.sh)
#   scripts/setup.sh programs   only what building and running chirps and Lagmeter takes
#                               (scripts/run.sh)
set -euo pipefail

# Building chirps and Lagmeter, and running them on X11 and Wayland with their fonts.
PROGRAMS=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libasound2-dev
  fonts-liberation2 qt6-wayland
)
# The tests and checks: the test suites and benchmarks, the sanitizer, fuzz, format and tidy
# builds and the compiler cache they share, a sound server and the desktops the built programs
# are tested on, the comma locale, the install check and its package tools, and the Debian 13
# check (which makes its system with mmdebstrap and gives its tests a network of their own).
CHECKS=(
  make
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev clang-format clang-tidy ccache
  alsa-utils pulseaudio pulseaudio-utils libasound2-plugins
  xvfb openbox xdotool wmctrl x11-utils weston xwayland
  locales
  desktop-file-utils appstream dpkg-dev file lintian
  mmdebstrap rsync iproute2
)

case "${1:-all}" in
  programs) PACKAGES=("${PROGRAMS[@]}") ;;
  all) PACKAGES=("${PROGRAMS[@]}" "${CHECKS[@]}") ;;
  *) echo "usage: scripts/setup.sh [programs]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# (No `grep -q` at the end of a pipe here: it stops reading at the first match, the command
# before it may then die of the broken pipe, and pipefail takes that for the answer.)
installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

# The major version of the clang installed, or of the one apt would install.
clang_major() {
  local version
  version="$(dpkg-query -W -f='${Version}' clang 2>/dev/null)" && installed clang ||
    version="$(apt-cache policy clang 2>/dev/null | sed -n 's/^ *Candidate: //p')"
  version="${version#*:}"
  echo "${version%%.*}"
}

# clang's runtime libraries (the sanitizers, libFuzzer) have no versionless package on every
# architecture (Debian 13's armhf has only libclang-rt-19-dev and older ones): where there is
# none, the one of clang's own major version.
clang_runtime() {
  local candidate
  candidate="$(apt-cache policy libclang-rt-dev 2>/dev/null | sed -n 's/^ *Candidate: //p')"
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then
    echo libclang-rt-dev
  else
    echo "libclang-rt-$(clang_major)-dev"
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if [ "$p" = libclang-rt-dev ] && ! installed "$p" && installed clang &&
    installed "libclang-rt-$(clang_major)-dev"; then
    continue
  fi
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  for i in "${!missing[@]}"; do
    [ "${missing[i]}" = libclang-rt-dev ] && missing[i]="$(clang_runtime)"
  done
  echo "Installing: ${missing[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal separator is a comma, for the tests of the programs as such a user
# runs them.
if [ "${1:-all}" = all ] && ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
  echo "Generating the locale de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
