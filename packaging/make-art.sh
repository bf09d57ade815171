#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Redraws the screenshot and the icons from the game's own screen and glyphs:
# the program's --screenshot of a demonstration in the default picture (the
# VGA font at 4:3, as the window shows it), and the ship cut out of its
# pixel-exact screenshot, enlarged pixel for pixel onto a dark tile at each
# icon size.
#   bash packaging/make-art.sh build/src/app/glimmerdome
set -euo pipefail
bin=$(realpath "${1:?usage: make-art.sh PATH/TO/glimmerdome}")
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# No date or time chunks, so the same picture gives the same bytes.
png=(-strip -define png:exclude-chunks=date,time)

shot() {  # shot OPTION...
  rm -rf "$tmp/A" && mkdir "$tmp/A"
  "$bin" --headless --keys "$root/packaging/screenshot.keys" --drive A="$tmp/A" --drive B="$tmp/A" \
    --screen "$tmp/screen.txt" "$@"
}
shot --screenshot "$tmp/window.png" --aspect 4:3
convert "$tmp/window.png" "${png[@]}" "$root/docs/screenshot.png"
shot --screenshot "$tmp/screen.png"

# The ship stands on row 23; find its column on the text screen (cells are 9x16).
export LC_ALL=C.UTF-8
row=$(sed -n 23p "$tmp/screen.txt")
prefix=${row%%☺*}
[ "$prefix" != "$row" ] || { echo "make-art: no ship on row 23" >&2; exit 1; }
col=$(( ${#prefix} + 1 ))
convert "$tmp/screen.png" -crop "9x16+$(( (col - 1) * 9 ))+$(( 22 * 16 ))" +repage -trim +repage "$tmp/ship.png"
read -r w h < <(identify -format '%w %h\n' "$tmp/ship.png")

for size in 16 24 32 48 64 128 256; do
  # The largest whole enlargement that leaves a margin of about an eighth.
  k=$(( size * 3 / 4 / h )); [ "$k" -ge 1 ] || k=1
  radius=$(( size / 8 ))
  dir="$root/packaging/icons/${size}x${size}"
  mkdir -p "$dir"
  convert -size "${size}x${size}" xc:none -fill '#000000' \
    -draw "roundrectangle 0,0,$((size - 1)),$((size - 1)),$radius,$radius" \
    \( "$tmp/ship.png" -filter point -resize "$(( w * k ))x$(( h * k ))!" \) \
    -gravity center -composite "${png[@]}" "PNG32:$dir/glimmerdome.png"
done
