#!/usr/bin/env bash
# Configures and builds a preset: scripts/build.sh [--programs] [--preset NAME] [-DNAME=VALUE...]
# The release preset (the default, in build/) builds the programs, the test suites and the
# benchmarks; --programs builds only chirps and Lagmeter, and a folder it configures first leaves
# the tests and benchmarks out until a whole build takes them in. Extra arguments go to the
# configure step. Where ccache is installed the compilers run through it, with its cache in
# ${XDG_CACHE_HOME:-~/.cache}/ionarvo/ccache; a build from it is the one the compiler would make.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"
preset=release
programs=""
while [ $# -gt 0 ]; do
  case "$1" in
    --programs) programs=1; shift ;;
    --preset) preset="$2"; shift 2 ;;
    *) break ;;
  esac
done

configure=()
if command -v ccache >/dev/null; then
  # Paths under the project are hashed relative to it, and the build folder's own path not at
  # all, so that another clone of the same sources finds what this one compiled.
  launcher="env;CCACHE_DIR=$(scripts/cache-dir.sh)/ccache;CCACHE_BASEDIR=$PWD;CCACHE_NOHASHDIR=1;ccache"
  configure+=("-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher")
else
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
fi
targets=()
if [ -n "$programs" ]; then
  targets=(--target chirps Lagmeter)
  # Without the test suites, which GoogleTest and Google Benchmark build, unless the folder has
  # them already.
  [ -f build/CMakeCache.txt ] || configure+=(-DIONARVO_TESTS=OFF -DIONARVO_BENCH=OFF)
elif [ "$preset" = release ]; then
  configure+=(-DIONARVO_TESTS=ON -DIONARVO_BENCH=ON)
fi
cmake --preset "$preset" "${configure[@]}" "$@" >/dev/null
cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
