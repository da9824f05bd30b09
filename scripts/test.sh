#!/usr/bin/env bash
# Sets up, builds and runs every check: the Release build, which must give no warning; all test
# suites in Release (the real-time and soak runs too); each quick suite's program once more whole
# and shuffled; the install and the Debian package; the format and clang-tidy checks; the quick
# suites under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded suites under
# ThreadSanitizer, each fuzz target for a bounded time; and the build, tests and package on a
# fresh Debian 13 system (scripts/check-release.sh). Every step runs; the summary names the ones
# that failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"
. scripts/steps.sh

# A sanitizer or fuzz build from its preset: build what it tests, run it.
preset_run() {
  scripts/build.sh --preset "$1" && ctest --preset "$1" -j "$jobs"
}

scripts/setup.sh || exit 1
step "build (Release)" build_without_warnings || exit 1

# Where no XDG_RUNTIME_DIR is set (a CI runner, a root shell), Qt makes /tmp/runtime-USER for
# itself and leaves it there: the run gives its tests a folder of its own instead.
runtime_dir=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir="$(mktemp -d)" && export XDG_RUNTIME_DIR="$runtime_dir"
fi

# The ten-minute run through the sound server waits on real time, not on the processor: it runs
# from a CTest run of its own beside the test and check steps that follow, and is reported after
# them. The installed programs' check and the Debian 13 check, whose programs and sound servers
# start and end in real time too, come after it, each on its own as before.
ten_minutes='^WholePulse\.TenMinutesThroughTheSoundServer$'
ctest --preset release -R "$ten_minutes" >build/ten-minute-run.txt 2>&1 </dev/null &
ten_minute_run=$!
ten_minute_start=$SECONDS
# Stopped, the run takes it along: the test first, then its CTest.
trap 'pkill -TERM -P "$ten_minute_run" 2>/dev/null; kill "$ten_minute_run" 2>/dev/null
  [ -z "$runtime_dir" ] || rm -rf "$runtime_dir"' EXIT
trap 'exit 130' INT TERM HUP
ten_minute_result() {
  wait "$ten_minute_run"
  local status=$?
  echo "(started $((SECONDS - ten_minute_start)) s ago, beside the steps above)"
  if [ "$status" -ne 0 ]; then
    cat build/ten-minute-run.txt
  else
    grep -E 'tests passed|Total Test time' build/ten-minute-run.txt
  fi
  return "$status"
}

step "tests (Release, all but the ten-minute run)" ctest --preset release -j "$jobs" \
  -E "$ten_minutes"
step "test programs whole (Release)" scripts/run-whole.sh build
step "format" scripts/check-format.sh
step "clang-tidy" scripts/check-tidy.sh
step "AddressSanitizer + UndefinedBehaviorSanitizer" preset_run asan
step "ThreadSanitizer" preset_run tsan
step "fuzz" preset_run fuzz
step "ten-minute run through the sound server (Release)" ten_minute_result
step "install and package" scripts/check-install.sh
step "Debian 13" scripts/check-release.sh trixie

summary "Every check passed."
