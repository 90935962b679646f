#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's examples of the zelmar command run as written: each ```sh
# block of its "The zelmar command" section, from a copy of the top of the
# source tree (the bundled test card) with the built command on the PATH,
# and each output it names checked. Blocks that call ffmpeg are skipped
# where it is not installed.
. "$(dirname "$0")/common.sh"
W=$WORK
mkdir "$W/top"
ln -s "$SOURCE/tools" "$W/top/tools"
PATH=$(cd "$(dirname "$ZELMAR")" && pwd):$PATH
export PATH

awk -v dir="$W" '
  /^## / { inside = ($0 == "## The zelmar command") }
  inside && /^```sh$/ { block += 1; file = dir "/block" block ".sh"; printf "" >file; next }
  inside && /^```$/ { file = ""; next }
  file != "" { print >>file }
' "$SOURCE/README.md"
blocks=$(ls "$W"/block*.sh 2>/dev/null | wc -l)
[ "$blocks" -ge 3 ] || fail "found $blocks example blocks in the README's zelmar section"

for block in "$W"/block*.sh; do
  if grep -q ffmpeg "$block" && ! command -v ffmpeg >/dev/null 2>&1; then
    echo "note: ffmpeg not installed; skipping $(head -c 60 "$block")"
    continue
  fi
  (cd "$W/top" && sh -e "$block") >"$W/block.out" 2>&1 ||
    fail "README example failed: $(cat "$block"): $(cat "$W/block.out")"
done

# The files the examples write, at the sizes they ask for.
while read -r file size; do
  ok "README example output $file" "$CHECK" check-size "$W/top/$file" "$size"
done <<'FILES'
thumb.png 320x240
box.jpg 200x150
square.jpg 200x200
small.png 640x480
wide.png 1280x720
thumbs/testcard.jpg 320x240
thumbs/thumb.jpg 160x120
small.bmp 160x120
FILES
if command -v ffprobe >/dev/null 2>&1 && [ -e "$W/top/card.mp4" ]; then
  frames=$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 "$W/top/card.mp4")
  [ "$frames" = 50 ] || fail "README stream example: card.mp4 has $frames frames, expected 50"
  while read -r file size; do
    got=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height,pix_fmt \
      -of csv=s=x:p=0 "$W/top/$file")
    [ "$got" = "$size" ] || fail "README stream example: $file is $got, expected $size"
  done <<'VIDEOS'
card.mp4 1280x960xyuv420p
card-360.mp4 480x360xyuv420p
VIDEOS
fi
finish
