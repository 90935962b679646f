#!/bin/sh
# SPDX-License-Identifier: MIT
# Pictures scaled as their rows are decoded. The readers hand their rows on
# where they make them in order, each row the bytes the whole picture holds
# (checked by cli_check read-rows against the same file read whole), and
# read whole where not. resize then writes exactly the bytes it writes when
# it reads the picture whole first (ZELMAR_TEST_WHOLE_PICTURES), for every
# filter and kind of picture. $4 is the format_check helper.
. "$(dirname "$0")/common.sh"
FCHECK=$4
W=$WORK

# KIND HOW-IT-IS-READ
while read -r kind how; do
  "$FCHECK" make "$kind" "$W/$kind" "$W/expected-$kind.png" >/dev/null ||
    { fail "make $kind"; continue; }
  got=$("$CHECK" read-rows "$W/$kind") || { fail "$kind: $got"; continue; }
  [ "$got" = "$how" ] || fail "$kind read as $got, expected $how"
done <<CASES
png-rgb16 rows
png-grey8 rows
png-grey2 rows
png-grey-alpha16 rows
png-palette-trns rows
png-interlaced whole
exif-jpeg-1 rows
exif-jpeg-6 rows
cmyk-adobe rows
cmyk-ycck rows
cmyk-plain rows
tiff-rgb rows
tiff-rgb-orientation-6 rows
tiff-rgba-tiled rows
tiff-rgb-tiled-uncompressed rows
tiff-grey16 rows
tiff-palette4 rows
gif-plain rows
gif-framed rows
gif-interlaced whole
bmp24 whole
webp-alpha whole
CASES
# A grey JPEG, as the command writes one.
"$ZELMAR" resize "$W/png-grey8" "$W/grey.jpg" --size 20x30 || fail "make grey.jpg"
got=$("$CHECK" read-rows "$W/grey.jpg") || fail "grey.jpg: $got"
[ "$got" = rows ] || fail "grey.jpg read as $got, expected rows"

# resize as the rows come against resize of the whole picture: the same
# bytes, for every filter, shrinking and enlarging, with the options that
# change the pixels on the way (--flatten, a letterbox, --no-rotate for the
# files stored turned, which are otherwise read whole to be turned).
same_output() {
  what=$1
  shift
  "$ZELMAR" resize "$@" "$W/rows.png" 2>"$W/stderr" || { fail "$what: $(cat "$W/stderr")"; return; }
  ZELMAR_TEST_WHOLE_PICTURES=1 "$ZELMAR" resize "$@" "$W/whole.png" 2>"$W/stderr" ||
    { fail "$what, read whole: $(cat "$W/stderr")"; return; }
  cmp -s "$W/rows.png" "$W/whole.png" || fail "$what: output differs from the whole picture's"
}
for filter in nearest bilinear fixed-cubic linear cubic; do
  for kind in png-rgb16 png-grey-alpha16 png-palette-trns exif-jpeg-1 cmyk-adobe tiff-rgb \
    tiff-rgba-tiled tiff-grey16 gif-plain gif-framed grey.jpg; do
    in=$W/$kind
    [ -f "$in" ] || continue
    same_output "$kind, $filter, shrunk" "$in" --size 17x11 --filter "$filter"
    same_output "$kind, $filter, enlarged" "$in" --size 71x53 --filter "$filter"
  done
done
same_output "alpha PNG flattened" "$W/png-grey-alpha16" --size 17x11 --flatten 20a0ff
same_output "GIF canvas flattened" "$W/gif-framed" --size 30x19 --flatten ffffff
same_output "alpha TIFF to JPEG" "$W/tiff-rgba-tiled" --size 30x19 --format jpg
same_output "letterboxed" "$W/tiff-rgb" --size 64x64 --letterbox 1:1 --fill 00ff00
same_output "engine geometry" "$W/exif-jpeg-1" --size 32x16 --geometry engine
same_output "JPEG stored turned, --no-rotate" "$W/exif-jpeg-6" --size 17x11 --no-rotate
same_output "TIFF stored turned, --no-rotate" "$W/tiff-rgb-orientation-6" --size 17x11 --no-rotate
same_output "JPEG stored turned" "$W/exif-jpeg-6" --size 17x11
same_output "TIFF stored turned" "$W/tiff-rgb-orientation-6" --size 17x11
finish
