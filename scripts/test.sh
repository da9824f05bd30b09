#!/usr/bin/env bash
# Sets up, builds and runs every check: all test suites in Release (the real-time and soak runs
# too), each quick suite's program once more whole and shuffled, the install and the Debian
# package, the format and clang-tidy checks, the quick suites under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded suites under ThreadSanitizer, each fuzz target for a
# bounded time, and the build, tests and package on a fresh Debian 13 system
# (scripts/check-release.sh). Every step runs; the summary names the ones that failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"
. scripts/steps.sh

# A sanitizer or fuzz build from its preset: configure, build what it tests, run it.
preset_run() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs" &&
    ctest --preset "$1" -j "$jobs"
}

scripts/setup.sh || exit 1
scripts/build.sh || exit 1
step "tests (Release)" ctest --preset release -j "$jobs"
step "test programs whole (Release)" scripts/run-whole.sh build
step "install and package" scripts/check-install.sh
step "format" scripts/check-format.sh
step "clang-tidy" scripts/check-tidy.sh
step "AddressSanitizer + UndefinedBehaviorSanitizer" preset_run asan
step "ThreadSanitizer" preset_run tsan
step "fuzz" preset_run fuzz
step "Debian 13" scripts/check-release.sh trixie

summary "Every check passed."
