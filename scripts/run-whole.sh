#!/usr/bin/env bash
# Runs each test program of the quick suites whole, as one process, in a shuffled order, with the
# working directory and environment CTest gives its tests, each bounded in time: a test that
# leaves the process otherwise than it found it fails here though it passes on its own.
# Usage: scripts/run-whole.sh [build folder] [extra test program options, e.g.
# --gtest_random_seed=3]. IONARVO_WHOLE_SECONDS bounds each program (600 by default).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build="${1:-build}"
shift $(($# > 0 ? 1 : 0))
limit="${IONARVO_WHOLE_SECONDS:-600}"
list="$build/whole-runs.txt"
[ -f "$list" ] || {
  echo "no $list: configure and build first (scripts/build.sh)" >&2
  exit 1
}
logs="$(realpath "$build")/whole-runs"
mkdir -p "$logs"
failed=()
while IFS=$'\t' read -r program dir environment; do
  name="$(basename "$program")"
  log="$logs/$name.log"
  start=$SECONDS
  # shellcheck disable=SC2086 # the environment is a list of NAME=VALUE words
  (cd "$dir" && env $environment timeout -k 10 "$limit" "$program" --gtest_shuffle "$@") \
    >"$log" 2>&1 </dev/null
  status=$?
  seed="$(grep -o 'with a seed of [0-9]*' "$log" | head -1 | grep -o '[0-9]*$')"
  if [ "$status" -eq 0 ]; then
    echo "$name: passed whole in $((SECONDS - start)) s (seed ${seed:-?})"
    continue
  fi
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "$name: FAILED: still running after $limit s (seed ${seed:-?}); last lines of $log:"
  else
    echo "$name: FAILED with status $status (seed ${seed:-?}); last lines of $log:"
  fi
  tail -n 20 "$log" | sed 's/^/    /'
  failed+=("$name")
done <"$list"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed whole: ${failed[*]}"
  exit 1
fi
