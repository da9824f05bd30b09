#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy over the project's sources, through the compile
# commands of the Release build (scripts/build.sh makes build/compile_commands.json). Fails on any
# finding. scripts/check-tidy.sh [file...] checks only those files (regular expressions, as
# run-clang-tidy takes them). A unit that passed is not checked again while nothing it depends on
# has changed (scripts/check-tidy.py says what that is, and where the record of passes is kept).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$root"
if [ ! -f build/compile_commands.json ]; then
  echo "build/compile_commands.json is missing: run scripts/build.sh first" >&2
  exit 2
fi
if [ $# -eq 0 ]; then
  # Every translation unit of ours; headers are checked through them.
  set -- "$root/(platform|receiver|delaymeter|dsp|tests|bench)/"
fi
python3 scripts/check-tidy.py build build/clang-tidy.log "$jobs" "$(scripts/cache-dir.sh)/clang-tidy" \
  "$@" || {
  sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log | grep -E 'warning:|error:' | sort -u >&2
  echo "clang-tidy found the above (whole output: build/clang-tidy.log)" >&2
  exit 1
}
