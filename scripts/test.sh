#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit and program suites, then the fuzz targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 900)

# The parsers of outside input under libFuzzer (clang), each for a bounded time.
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DIONARVO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$root/build-fuzz" -j "$jobs"
if [ -n "$(cd "$root/build-fuzz" && ctest -N | grep 'Total Tests: [1-9]')" ]; then
  (cd "$root/build-fuzz" && ctest --output-on-failure -j "$jobs")
fi
