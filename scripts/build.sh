#!/usr/bin/env bash
# Configures and builds the programs, tests and benchmarks in Release under build/ (the release
# preset); extra arguments go to the configure step (-DNAME=VALUE).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release "$@" >/dev/null
cmake --build --preset release -j "$jobs"
