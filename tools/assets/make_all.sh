#!/bin/sh
# Regenerates every picture and sound in resources/ from the programs beside this script.
# The outputs are committed, so a build never runs this; run it after changing a generator.
# Every generator uses fixed seeds: the same tools give the same files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../resources}
py=${PYTHON:-/usr/bin/python3}
"$py" "$here/make_stone.py" "$out/stone.png"
"$py" "$here/make_font.py" "$out/font.png"
"$py" "$here/make_flash.py" "$out/flash.png"
"$py" "$here/make_icon.py" "$out/stone.png" "$out/icon.png"
# The desktop's larger icons, drawn at their own size rather than enlarged.
for size in 128 256; do
  "$py" "$here/make_icon.py" "$out/stone.png" "$out/icon-$size.png" "$size"
done
"$py" "$here/make_sounds.py" "$out"
for f in land1 land2 land3 land4 land5 gameover rows; do
  printf '%s.wav: ' "$f"
  soxi -D "$out/$f.wav" | tr '\n' ' '
  sox "$out/$f.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {max=$3} /Minimum amplitude/ {min=-$3}
    END {p = (max > min ? max : min); printf "s, peak %.1f dBFS\n", 20 * log(p) / log(10)}'
done
