#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize with bad input: each case exits non-zero with one line that
# names the file or argument, and leaves no output file (nor a temporary
# one) behind; an earlier output file stays as it was.
. "$(dirname "$0")/common.sh"
W=$WORK
mkdir "$W/in" "$W/out"

# Damaged and hostile inputs.
printf 'this is not a picture\n' >"$W/in/text.png"
: >"$W/in/empty.png"
head -c 20000 "$SAMPLE" >"$W/in/truncated.png"
cp "$SAMPLE" "$W/in/corrupt.png"
printf 'scribbled over the compressed data' | dd of="$W/in/corrupt.png" bs=1 seek=4000 conv=notrunc 2>/dev/null
"$ZELMAR" resize "$SAMPLE" "$W/in/good.jpg" --size 320x240 || fail "making a JPEG"
head -c 5000 "$W/in/good.jpg" >"$W/in/truncated.jpg"
cp "$W/in/good.jpg" "$W/in/corrupt.jpg"
printf '\377\377\377\001\002\003scribble' | dd of="$W/in/corrupt.jpg" bs=1 seek=3000 conv=notrunc 2>/dev/null
"$ZELMAR" resize "$SAMPLE" "$W/in/good.bmp" --size 64x48 || fail "making a BMP"
head -c 5000 "$W/in/good.bmp" >"$W/in/truncated.bmp"
printf 'BM' >"$W/in/stub.bmp"
"$CHECK" make-png-header "$W/in/huge-side.png" 40000 16 || fail "make huge PNG"
"$CHECK" make-png-header "$W/in/huge-area.png" 30000 30000 || fail "make huge PNG"
"$CHECK" make-bmp-header "$W/in/huge.bmp" 100000 100000 || fail "make huge BMP"
"$CHECK" make-bmp-header "$W/in/negative.bmp" -64 64 || fail "make negative BMP"
"$CHECK" patch-jpeg-size "$W/in/good.jpg" "$W/in/huge.jpg" 65000 65000 || fail "make huge JPEG"
"$CHECK" make-bmp "$W/in/tiny.bmp" 2 2 top-down opaque || fail "make tiny BMP"
# Bitmap headers with one field changed (file offsets, bytes, new value): a
# wrong depth, compression, header version, mask or pixel offset (past the
# end, 0, inside the headers), and the height whose top-down size has no
# 32-bit value.
"$CHECK" make-bmp "$W/in/plain.bmp" 16 16 bottom-up opaque || fail "make plain BMP"
"$CHECK" make-bmp "$W/in/masked.bmp" 16 16 top-down alpha || fail "make masked BMP"
while read -r name base offset bytes value; do
  cp "$W/in/$base.bmp" "$W/in/$name.bmp"
  put_le "$W/in/$name.bmp" "$offset" "$bytes" "$value"
done <<FIELDS
core-header plain 14 4 12
12-bit plain 28 2 12
rle8 plain 30 4 1
jpeg-in-bmp plain 30 4 4
swapped-masks masked 54 4 255
gapped-alpha masked 66 4 2155872256
far-pixels plain 10 4 4294967295
zero-offset plain 10 4 0
header-offset plain 10 4 20
tallest plain 22 4 2147483648
FIELDS
head -c 60 "$W/in/masked.bmp" >"$W/in/short-masks.bmp"
mkdir "$W/in/folder.png"
cp "$SAMPLE" "$W/in/unreadable.png"
chmod 000 "$W/in/unreadable.png"
# root reads whatever the permissions say; then the unreadable case is skipped
if [ -r "$W/in/unreadable.png" ]; then
  echo "note: running as a user who reads unreadable files; skipping that case"
  unreadable=""
else
  unreadable="$W/in/unreadable.png|$W/out/o.png|--size 64x64|1|unreadable.png"
fi

# INPUT | OUTPUT | OPTIONS | STATUS | TEXT THE MESSAGE NAMES
S=$SAMPLE
O=$W/out/o.png
while IFS='|' read -r input output options status token; do
  [ -n "$input" ] || continue
  rm -f "$O"
  # shellcheck disable=SC2086
  run_zelmar resize "$input" "$output" $options
  what="resize ${input##*/} ${output##*/} $options"
  expect_status "$what" "$status"
  expect_one_line_naming "$what" "$token"
  [ ! -e "$output" ] || fail "$what: left $output behind"
  left=$(ls -A "$W/out")
  [ -z "$left" ] || fail "$what: left files in the output folder: $left"
done <<CASES
$W/in/missing.png|$O|--size 64x64|1|missing.png
$W/in/folder.png|$O|--size 64x64|1|folder.png
$unreadable
$W/in/text.png|$O|--size 64x64|1|text.png
$W/in/empty.png|$O|--size 64x64|1|empty.png
$W/in/truncated.png|$O|--size 64x64|1|truncated.png
$W/in/corrupt.png|$O|--size 64x64|1|corrupt.png
$W/in/truncated.jpg|$O|--size 64x64|1|truncated.jpg
$W/in/corrupt.jpg|$O|--size 64x64|1|corrupt.jpg
$W/in/truncated.bmp|$O|--size 64x64|1|truncated.bmp
$W/in/stub.bmp|$O|--size 64x64|1|stub.bmp
$W/in/huge-side.png|$O|--size 64x64|1|32767
$W/in/huge-area.png|$O|--size 64x64|1|raise it with --max-pixels
$W/in/huge.bmp|$O|--size 64x64|1|huge.bmp
$W/in/negative.bmp|$O|--size 64x64|1|negative.bmp
$W/in/huge.jpg|$O|--size 64x64|1|huge.jpg
$W/in/tiny.bmp|$O|--size 64x64 --geometry engine|3|to 64x64: the cubic filter in the engine geometry needs a source at least 3 pixels wide and 3 high; this one is 2x2
$W/in/core-header.bmp|$O|--size 64x64|1|a 0-bit BMP
$W/in/12-bit.bmp|$O|--size 64x64|1|a 12-bit BMP
$W/in/rle8.bmp|$O|--size 64x64|1|compressed BMP (method 1)
$W/in/jpeg-in-bmp.bmp|$O|--size 64x64|1|compressed BMP (method 4)
$W/in/swapped-masks.bmp|$O|--size 64x64|1|BMP channel masks that overlap
$W/in/gapped-alpha.bmp|$O|--size 64x64|1|BMP channel masks that overlap
$W/in/short-masks.bmp|$O|--size 64x64|1|truncated BMP (channel masks)
$W/in/far-pixels.bmp|$O|--size 64x64|1|truncated BMP (pixel data ends early)
$W/in/zero-offset.bmp|$O|--size 64x64|1|pixel offset 0 points inside the headers
$W/in/header-offset.bmp|$O|--size 64x64|1|pixel offset 20 points inside the headers
$W/in/tallest.bmp|$O|--size 64x64|1|16x2147483648
$S|$O|--size 8x8 --geometry engine|3|--size 8x8: the picture would be 8x8; the engine geometry needs 16 to 32767 pixels on each side
$S|$O|--size 64x40000|2|--size 64x40000
$S|$O|--size 20000x20000|2|--size 20000x20000
$S|$O|--size 64|2|--size
$S|$O|--size x|2|--size
$S|$O|--size 64%x|2|--size
$S|$O|--size 0%|2|--size
$S|$O|--size x0|2|--size
$S|$O|--size 64x64 --fit 64x64|2|--fit
$S|$O|--fit 64x|2|--fit
$S|$O|--size 1x --geometry engine|3|--size 1x gives 1x1 for $S (640x480): the picture would be 1x1; the engine geometry needs 16
$S|$O|--size 0x64|2|--size
$S|$O|--size -64x64|2|--size
$S|$O|--size 64x64x2|2|--size
$S|$O|--size 6.4x64|2|--size
$S|$O|--size 64x64 --letterbox 16:9 --fill red|2|--fill
$S|$O|--size 64x64 --letterbox 16:9 --fill 12345|2|--fill
$S|$O|--size 64x64 --letterbox 16:9 --fill #12345g|2|--fill
$S|$O|--size 64x64 --letterbox wide|2|--letterbox
$S|$O|--size 64x64 --letterbox 20:1 --geometry engine|3|--letterbox 20:1
$S|$O|--size 64x64 --letterbox 200:1|3|the picture would be 64x0
$S|$O|--size 64x64 --letterbox 1:20 --geometry engine|3|the picture would be 3x64
$S|$O|--size 64x64 --filter lanczos|2|lanczos
$S|$O|--size 64x64 --filter|2|--filter
$S|$O|--size 64x64 --geometry bad|2|--geometry 'bad'
$S|$O|--size 64x64 --geometry|2|--geometry
$S|$O|--size 64x64 --geometry=|2|--geometry ''
$S|$W/out/missing/o.png|--size 64x64|1|$W/out/missing/o.png
$S|$W/out/o.gif|--size 64x64|2|o.gif
$S|$W/out/noextension|--size 64x64|2|noextension
CASES

# A failed run leaves an earlier output as it was.
printf 'earlier' >"$W/out/keep.png"
run_zelmar resize "$W/in/truncated.png" "$W/out/keep.png" --size 64x64
expect_status "failed run over an earlier output" 1
[ "$(cat "$W/out/keep.png")" = "earlier" ] || fail "a failed run changed the earlier output"
left=$(ls -A "$W/out")
[ "$left" = "keep.png" ] || fail "files left in the output folder: $left"
finish
