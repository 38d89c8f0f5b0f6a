#!/bin/sh
# Regenerates the committed PNG icon sizes from the SVG after a design change.
# Needs rsvg-convert (Debian: librsvg2-bin); Debian's ImageMagick cannot read SVG without it,
# so the PNGs are committed and the build needs no rasteriser.
set -eu
cd "$(dirname "$0")"
id=io.github.biorhythm.Biorhythm
for n in 16 32 48 64 128 256; do
    mkdir -p "${n}x${n}"
    rsvg-convert -w "$n" -h "$n" "$id.svg" -o "${n}x${n}/$id.png"
done
