# shellcheck shell=bash
# Steps of a check run, for the scripts that source this: `step NAME COMMAND...` runs the command,
# says how long it took and whether it passed, and keeps the names of those that failed in
# `failed`; `summary` names them and fails if any did.
failed=()

step() {
  local name="$1"
  shift
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    echo "=== $name: passed in $((SECONDS - start)) s"
  else
    echo "=== $name: FAILED after $((SECONDS - start)) s"
    failed+=("$name")
    return 1
  fi
}

summary() {
  if [ ${#failed[@]} -gt 0 ]; then
    printf 'Failed: %s\n' "${failed[@]}"
    return 1
  fi
  echo "$1"
}

# The Release build (scripts/build.sh, with its arguments), its output kept in
# build/build-output.txt; any compiler warning fails it.
build_without_warnings() {
  mkdir -p build
  scripts/build.sh "$@" >build/build-output.txt 2>&1 || {
    tail -n 40 build/build-output.txt
    return 1
  }
  if grep -E 'warning:' build/build-output.txt; then
    echo "the build warns (whole output: build/build-output.txt)"
    return 1
  fi
}
