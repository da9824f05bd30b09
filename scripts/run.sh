#!/usr/bin/env bash
# Sets up, builds and starts a program: scripts/run.sh [chirps|Lagmeter] (default chirps).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-chirps}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
case "$program" in
  chirps) exe="$root/build/receiver/chirps" ;;
  Lagmeter) exe="$root/build/delaymeter/Lagmeter" ;;
  *) echo "unknown program: $program (chirps or Lagmeter)" >&2; exit 2 ;;
esac
# The receiver reads Sounders.txt from the folder it is started in: the caller's.
exec "$exe"
