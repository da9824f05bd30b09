#!/usr/bin/env bash
# Renders the programs' PNG icons from their SVGs (rsvg-convert, Debian package librsvg2-bin).
# The PNGs are kept in the repository, so a build needs no renderer; run this after changing
# an SVG.
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  id="${svg%.svg}"
  for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" -o "$id-$size.png" "$svg"
  done
done
