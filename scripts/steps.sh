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
