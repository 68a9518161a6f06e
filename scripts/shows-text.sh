#!/usr/bin/env bash
# Checks that a screenshot of Lumarind's window shows text: the two status
# lines at the top left (x 10 to 400, the top 45 rows) hold more than 200 light
# pixels (red, green and blue each above 96), as the end-to-end tests count
# them. Without a font that area is black.
# Usage: scripts/shows-text.sh FILE.png      exit status 0 when it shows text
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/shows-text.sh FILE.png" >&2; exit 2; }
shot=$1
# ImageMagick's own convert, not another program of that name earlier on PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "shows-text: $convert is missing (package imagemagick)" >&2; exit 2; }
size=$("$convert" "$shot" -format '%wx%h' info:) || { echo "shows-text: $shot is no image" >&2; exit 1; }
if [ "$size" != 1080x768 ]; then
  echo "shows-text: $shot is $size, not the window's 1080x768" >&2
  exit 1
fi
# Each channel thresholded at 96 of 255, the three combined by their minimum,
# then counted.
lit=$("$convert" "$shot" -crop 390x40+10+5 +repage -channel RGB -threshold 37.7% -separate -evaluate-sequence min \
  -format '%[fx:round(mean*w*h)]' info:)
if [ "$lit" -le 200 ]; then
  echo "shows-text: $shot shows no text ($lit light pixels in the status lines)" >&2
  exit 1
fi
echo "shows-text: $shot shows text ($lit light pixels in the status lines)"
