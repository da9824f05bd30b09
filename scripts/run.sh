#!/usr/bin/env bash
# Sets up and builds what the programs need, no more, and starts one:
# scripts/run.sh [chirps|Lagmeter] (default chirps). The build is the release preset's, in build/,
# where scripts/test.sh goes on from it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-chirps}"
case "$program" in
  chirps) exe="$root/build/receiver/chirps" ;;
  Lagmeter) exe="$root/build/delaymeter/Lagmeter" ;;
  *) echo "unknown program: $program (chirps or Lagmeter)" >&2; exit 2 ;;
esac
"$root/scripts/setup.sh" programs
"$root/scripts/build.sh" --programs
# The receiver reads Sounders.txt from the folder it is started in: the caller's.
exec "$exe"
