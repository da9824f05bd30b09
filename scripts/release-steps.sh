#!/usr/bin/env bash
# The checks scripts/check-release.sh runs inside the fresh system it made, from the project's
# copy there, in two parts: `release-steps.sh setup`, the set-up as it stands (it needs the
# archive); then `release-steps.sh checks`, the Release build (any compiler warning fails it),
# every test but the ten-minute run through the sound server, each quick test program whole and
# shuffled, and the install check with the Debian package built on this release.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
. scripts/steps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
release="$(. /etc/os-release && echo "$PRETTY_NAME")"

# The set-up's output, shown only when it fails.
setup() {
  scripts/setup.sh >/var/log/ionarvo-setup.txt 2>&1 || {
    tail -n 40 /var/log/ionarvo-setup.txt
    return 1
  }
}

case "${1:-}" in
  setup) step "set-up ($release)" setup ;;
  checks)
    step "build ($release)" build_without_warnings || exit 1
    step "tests ($release)" ctest --preset release -j "$jobs" \
      -E '^WholePulse\.TenMinutesThroughTheSoundServer$'
    step "test programs whole ($release)" scripts/run-whole.sh build
    step "install and package ($release)" scripts/check-install.sh
    summary "Every check passed on $release."
    ;;
  *) echo "usage: release-steps.sh setup|checks" >&2; exit 2 ;;
esac
