#!/usr/bin/env bash
# Renders the icon's PNG sizes from its SVG drawings (rsvg-convert, from
# librsvg2-bin; convert, from imagemagick). The PNGs are committed, so a build
# needs neither; run this after changing a drawing.
#   data/icons/render.sh
set -euo pipefail
cd "$(dirname "$0")"
master=hicolor/scalable/apps/kuvelo.svg
for size in 16 22 24 32 48 64 128 256; do
    # Below 32 pixels the master's fine lines blur into grey, and its hands into
    # the ticks: those sizes have pixel drawings of their own.
    drawing=$master
    [ -e "kuvelo-$size.svg" ] && drawing=kuvelo-$size.svg
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$drawing" -o "hicolor/${size}x${size}/apps/kuvelo.png"
done
# The window's own 32 × 32 icon keeps to colours of the classic 16-colour
# palette, without dithering, and to a transparency that is all or nothing.
# Drawn from the small drawing, whose bricks stay bricks at this size, and
# mapped to only those colours it is made of: nearest-colour mapping against all 16
# turned the bricks olive.
palette=$(mktemp --suffix=.png)
mask=$(mktemp --suffix=.png)
trap 'rm -f "$palette" "$mask"' EXIT
convert -size 6x1 xc: \
    -fill '#000000' -draw 'point 0,0' -fill '#800000' -draw 'point 1,0' \
    -fill '#ff0000' -draw 'point 2,0' -fill '#808080' -draw 'point 3,0' \
    -fill '#c0c0c0' -draw 'point 4,0' -fill '#ffffff' -draw 'point 5,0' "$palette"
rsvg-convert -w 32 -h 32 kuvelo-small.svg -o kuvelo-window-32.png
convert kuvelo-window-32.png -alpha extract -threshold 50% "$mask"
convert kuvelo-window-32.png -alpha off +dither -remap "$palette" "$mask" \
    -compose CopyOpacity -composite -define png:color-type=6 -strip kuvelo-window-32.png
