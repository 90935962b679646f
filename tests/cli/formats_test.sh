#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize across the picture formats: every kind of input file decodes
# to the pixels its maker put in it (checked by libpng, not the command's
# readers); the outputs of every format hold what was scaled, keep alpha,
# grey and metadata where the format can; EXIF orientation is applied.
# $4 is the format_check helper.
. "$(dirname "$0")/common.sh"
FCHECK=$4
W=$WORK

# Inputs of every kind, scaled to their own size with the nearest filter
# (which copies them exactly), to PNG: the PNG holds what each kind shows,
# in the layout the input had (grey, colour, alpha).
# KIND LAYOUT-OF-THE-PNG
while read -r kind layout; do
  in=$W/in-$kind
  size=$("$FCHECK" make "$kind" "$in" "$W/expected-$kind.png") || { fail "make $kind"; continue; }
  run_zelmar resize "$in" "$W/out-$kind.png" --size "$size" --filter nearest
  expect_status "$kind" 0
  [ "$STATUS" -eq 0 ] || continue
  ok "$kind pixels" "$FCHECK" same-rgba "$W/out-$kind.png" "$W/expected-$kind.png"
  got=$("$FCHECK" layout "$W/out-$kind.png")
  [ "$got" = "$layout" ] || fail "$kind gave a $got PNG, expected $layout"
done <<CASES
bmp24 colour
bmp24-top-down colour
bmp24-core colour
bmp32 colour
bmp32-top-down colour
bmp16 colour
bmp16-565 colour
bmp8 colour
bmp8-grey grey
bmp8-core colour
bmp4 colour
bmp1 colour
cmyk-adobe colour
cmyk-ycck colour
cmyk-plain colour
exif-jpeg-1 colour
exif-jpeg-2 colour
exif-jpeg-3 colour
exif-jpeg-4 colour
exif-jpeg-5 colour
exif-jpeg-6 colour
exif-jpeg-7 colour
exif-jpeg-8 colour
webp colour
webp-alpha colour+alpha
webp-animated colour
tiff-rgb colour
tiff-rgb-orientation-6 colour
tiff-rgba-tiled colour+alpha
tiff-rgb-tiled-uncompressed colour
tiff-grey16 grey
tiff-palette4 colour
gif-plain colour
gif-interlaced colour
gif-framed colour+alpha
png-rgb16 colour
png-interlaced colour
png-grey8 grey
png-grey2 grey
png-grey-alpha16 grey+alpha
png-palette-trns colour+alpha
CASES

# --no-rotate keeps the pixels as stored, and the orientation tag with them.
run_zelmar resize "$W/in-exif-jpeg-6" "$W/stored.png" --size 40x24 --filter nearest --no-rotate
expect_status "--no-rotate" 0
ok "--no-rotate keeps the stored pixels" "$FCHECK" same-rgba "$W/stored.png" "$W/expected-exif-jpeg-1.png"
got=$("$FCHECK" metadata "$W/stored.png")
[ "$got" = "orientation=6 icc=496" ] || fail "--no-rotate metadata: $got"

# The ICC profile and EXIF go to JPEG, PNG and WebP output, the orientation
# reset once applied; TIFF takes the profile.
# FORMAT METADATA
while read -r ext metadata; do
  run_zelmar resize "$W/in-exif-jpeg-6" "$W/rotated.$ext" --size 18x30
  expect_status "rotated to $ext" 0
  got=$("$FCHECK" metadata "$W/rotated.$ext")
  [ "$got" = "$metadata" ] || fail "metadata of the $ext output: $got, expected $metadata"
done <<CASES
jpg orientation=1 icc=496
png orientation=1 icc=496
webp orientation=1 icc=496
tif orientation=0 icc=496
CASES
# A profile stays only with output of its colour space: a CMYK file's does
# not describe the RGB the command makes of it.
run_zelmar resize "$W/in-cmyk-adobe" "$W/from-cmyk.png" --size 24x16
expect_status "CMYK to png" 0
got=$("$FCHECK" metadata "$W/from-cmyk.png")
[ "$got" = "orientation=0 icc=0" ] || fail "metadata of a CMYK JPEG's PNG: $got"
got=$("$FCHECK" metadata "$W/in-cmyk-adobe")
[ "$got" = "orientation=0 icc=496" ] || fail "metadata of the CMYK JPEG: $got"

# Every output format holds what zelmarScale made: exactly where the format
# is lossless, closely where not.
run_zelmar resize "$SAMPLE" "$W/card.png" --size 213x161
expect_status "card" 0
# FORMAT CHECK
while read -r ext check; do
  run_zelmar resize "$SAMPLE" "$W/card.$ext" --size 213x161
  expect_status "$ext output" 0
  case $check in
    exact) ok "$ext output holds the scaled pixels" "$FCHECK" same-rgba "$W/card.$ext" "$W/card.png" ;;
    *) ok "$ext output close to the scaled pixels" "$FCHECK" close "$W/card.$ext" "$W/card.png" "$check" ;;
  esac
done <<CASES
tif exact
tiff exact
bmp exact
webp 4
jpg 4
CASES
ok "the tif output matches zelmarScale" "$CHECK" check-resize "$SAMPLE" "$W/card.tif" 213x161 cubic centred

# --quality: a lower quality gives a smaller file.
for ext in jpg webp; do
  run_zelmar resize "$SAMPLE" "$W/low.$ext" --size 640x480 --quality 20
  expect_status "--quality 20 $ext" 0
  run_zelmar resize "$SAMPLE" "$W/high.$ext" --size 640x480 --quality 98
  expect_status "--quality 98 $ext" 0
  low=$(wc -c <"$W/low.$ext")
  high=$(wc -c <"$W/high.$ext")
  [ "$low" -lt "$high" ] || fail "$ext: quality 20 gave $low bytes, quality 98 $high"
done

# Alpha is kept in PNG, WebP and TIFF output, and scaled premultiplied: the
# edges of an opaque red square on transparent black stay red (without
# premultiplying they would darken towards the black under the
# transparency). WebP's lossy colour is checked more loosely.
"$FCHECK" make alpha-square "$W/square.png" "$W/square-expected.png" >/dev/null || fail "make square"
# FORMAT FILTER LARGEST-DIFFERENCE
while read -r ext filter most; do
  run_zelmar resize "$W/square.png" "$W/square-$filter.$ext" --size 21x21 --filter "$filter"
  expect_status "square to $ext, $filter" 0
  ok "square edges stay red ($ext, $filter)" "$FCHECK" edge-colour "$W/square-$filter.$ext" ff0000 "$most"
  got=$("$FCHECK" layout "$W/square-$filter.$ext")
  [ "$got" = "colour+alpha" ] || fail "alpha square to $ext gave $got"
done <<CASES
png cubic 1
png linear 1
tif cubic 1
tif linear 1
webp linear 60
CASES
# Exactly where lossless: same size, nearest.
for ext in png tif; do
  run_zelmar resize "$W/in-webp-alpha" "$W/alpha-copy.$ext" --size 45x29 --filter nearest
  ok "alpha kept in $ext" "$FCHECK" same-rgba "$W/alpha-copy.$ext" "$W/expected-webp-alpha.png"
done
# Through standard input and output, and into a folder, in a format
# --format names.
"$ZELMAR" resize - - --size 45x29 --filter nearest --format tif <"$W/in-webp-alpha" >"$W/piped.tif" ||
  fail "webp piped to tif"
ok "alpha kept through the pipe" "$FCHECK" same-rgba "$W/piped.tif" "$W/expected-webp-alpha.png"
mkdir "$W/folder"
run_zelmar resize "$W/in-gif-framed" "$W/in-tiff-grey16" --output-dir "$W/folder" --size 32x24 --format webp
expect_status "two inputs into a folder as WebP" 0
for name in in-gif-framed in-tiff-grey16; do
  "$FCHECK" layout "$W/folder/$name.webp" >/dev/null || fail "$name.webp in the folder"
done
# --flatten composites over a colour instead: no alpha, and the
# transparent corners take the colour.
run_zelmar resize "$W/square.png" "$W/flat-white.png" --size 21x21 --flatten ffffff
expect_status "--flatten ffffff" 0
got=$("$FCHECK" layout "$W/flat-white.png")
[ "$got" = "colour" ] || fail "--flatten gave a $got PNG"
"$FCHECK" make alpha-square-on-white "$W/square.png" "$W/on-white.png" >/dev/null || fail "make square"
run_zelmar resize "$W/square.png" "$W/flat-white-copy.png" --size 64x64 --filter nearest --flatten ffffff
ok "--flatten ffffff over white" "$FCHECK" same-rgba "$W/flat-white-copy.png" "$W/on-white.png"

# Grey input gives grey output where the format has grey; a coloured band
# brings colour back.
# FORMAT LAYOUT
while read -r ext layout; do
  run_zelmar resize "$W/in-png-grey8" "$W/grey.$ext" --size 20x30
  expect_status "grey to $ext" 0
  got=$("$FCHECK" layout "$W/grey.$ext")
  [ "$got" = "$layout" ] || fail "grey input to $ext gave $got, expected $layout"
done <<CASES
png grey
jpg grey
tif grey
webp colour
CASES
run_zelmar resize "$W/in-png-grey8" "$W/grey-bands.png" --size 60x30 --letterbox 1:1 --fill ff0000
got=$("$FCHECK" layout "$W/grey-bands.png")
[ "$got" = "colour" ] || fail "grey input with red bands gave a $got PNG"
ok "grey jpg close to the grey png" "$FCHECK" close "$W/grey.jpg" "$W/grey.png" 3
finish
