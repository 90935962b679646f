#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize end to end: exact round trips through every format, the
# library's own output for every filter, the letterbox layout, alpha input,
# and the committed test card against a fresh drawing. $4 is zelmar_testcard.
. "$(dirname "$0")/common.sh"
TESTCARD=$4
W=$WORK

# The committed sample is what the generator draws.
ok "testcard generator" "$TESTCARD" "$W/drawn.png"
ok "committed testcard matches the generator" "$CHECK" same-pixels "$SAMPLE" "$W/drawn.png"

# Same size with nearest reproduces the picture exactly: PNG to BMP (checked
# by a reader independent of the tool's), BMP back to PNG, PNG to PNG.
run_zelmar resize "$SAMPLE" "$W/same.bmp" --size 640x480 --filter nearest
expect_status "png to bmp" 0
ok "bmp holds the png's pixels" "$CHECK" png-matches-bmp "$SAMPLE" "$W/same.bmp"
run_zelmar resize "$W/same.bmp" "$W/same.png" --size 640x480 --filter nearest
expect_status "bmp to png" 0
ok "png from bmp holds the original pixels" "$CHECK" same-pixels "$SAMPLE" "$W/same.png"
[ -z "$ERR" ] || fail "an opaque picture gave a note: $ERR"

# Odd widths, top-down and bottom-up BMP input; the fourth byte of a BMP
# without an alpha mask is ignored.
for orient in top-down bottom-up; do
  ok "make $orient bmp" "$CHECK" make-bmp "$W/$orient.bmp" 101 75 "$orient" opaque
  run_zelmar resize "$W/$orient.bmp" "$W/$orient.png" --size 101x75 --filter nearest
  expect_status "$orient bmp" 0
  ok "$orient bmp pixels" "$CHECK" check-pattern "$W/$orient.png" 101 75 opaque
done

# Where the output format has no alpha (BMP here, exactly), transparency is
# composited over black, with a note; --flatten 000000 does the same into a
# PNG, without the note.
ok "make alpha png" "$CHECK" make-alpha-png "$W/alpha.png"
run_zelmar resize "$W/alpha.png" "$W/flat.bmp" --size 64x64 --filter nearest
expect_status "alpha png" 0
expect_one_line_naming "alpha png note" "alpha.png"
ok "alpha png flattened over black" "$CHECK" check-flattened "$W/alpha.png" "$W/flat.bmp"
run_zelmar resize "$W/alpha.png" "$W/flat.png" --size 64x64 --filter nearest --flatten 000000
expect_status "alpha png --flatten" 0
[ -z "$ERR" ] || fail "--flatten gave a note: $ERR"
ok "alpha png --flatten 000000" "$CHECK" check-flattened "$W/alpha.png" "$W/flat.png"
# Kept in a PNG, alpha is the library's straight alpha, every byte: the
# picture shrunk, enlarged, and at its own size given back.
while read -r size filter; do
  run_zelmar resize "$W/alpha.png" "$W/straight.png" --size "$size" --filter "$filter"
  expect_status "alpha png to $size, $filter" 0
  ok "alpha png to $size, $filter: straight alpha" "$CHECK" check-straight "$W/alpha.png" \
    "$W/straight.png" "$size" "$filter"
done <<CASES
41x37 cubic
97x90 linear
75x70 bilinear
64x64 cubic
CASES
ok "make alpha bmp" "$CHECK" make-bmp "$W/alpha.bmp" 48 40 bottom-up alpha
run_zelmar resize "$W/alpha.bmp" "$W/flat-bmp.bmp" --size 48x40 --filter nearest
expect_status "alpha bmp" 0
expect_one_line_naming "alpha bmp note" "alpha.bmp"
ok "alpha bmp flattened over black" "$CHECK" check-pattern "$W/flat-bmp.bmp" 48 40 alpha
# The masks may also follow a bare 40-byte header: BI_ALPHABITFIELDS (6)
# brings an alpha mask, BI_BITFIELDS (3) colour masks only, so there the
# fourth byte is ignored. The gap the longer header leaves before the pixels
# is skipped by the pixel offset.
ok "make long-header bmp" "$CHECK" make-bmp "$W/long-header.bmp" 33 20 top-down alpha
while read -r method pattern; do
  in=$W/masks-$method.bmp
  cp "$W/long-header.bmp" "$in"
  put_le "$in" 14 4 40
  put_le "$in" 30 4 "$method"
  run_zelmar resize "$in" "$W/masks-$method.bmp" --size 33x20 --filter nearest
  expect_status "bmp with method $method masks after its header" 0
  ok "method $method bmp pixels" "$CHECK" check-pattern "$W/masks-$method.bmp" 33 20 "$pattern"
done <<CASES
6 alpha
3 opaque
CASES

# Every filter in both geometries, enlarging, shrinking (2:1 exactly and
# not), mixed and odd sizes: the file holds exactly what zelmarScale makes
# from the same pixels.
for geometry in centred engine; do
  for filter in nearest bilinear fixed-cubic linear cubic; do
    for size in 1280x960 320x240 213x161 800x300 640x480; do
      what="$filter $geometry $size"
      out=$W/$filter-$geometry-$size.png
      run_zelmar resize "$SAMPLE" "$out" --size "$size" --filter "$filter" --geometry "$geometry"
      expect_status "$what" 0
      ok "$what matches zelmarScale" "$CHECK" check-resize "$SAMPLE" "$out" "$size" "$filter" "$geometry"
    done
  done
done
# cubic in the centred geometry is the default
run_zelmar resize "$SAMPLE" "$W/default.png" --size 333x222
ok "default is cubic, centred" "$CHECK" check-resize "$SAMPLE" "$W/default.png" 333x222 cubic centred
# BMP input and BMP output give the same pixels as PNG.
run_zelmar resize "$W/same.bmp" "$W/from-bmp.bmp" --size 333x222
ok "bmp in and out" "$CHECK" check-resize "$SAMPLE" "$W/from-bmp.bmp" 333x222 cubic centred

# Scaled to its own size, the test card comes back exactly in the centred
# geometry whatever the filter. The engine geometry samples half a pixel in
# with the cubic and linear filters, which smears the one-pixel lines; its
# bilinear and nearest stretches copy.
while read -r filter geometry psnr; do
  what="640x480 to 640x480, $filter $geometry"
  out=$W/same-$filter-$geometry.png
  run_zelmar resize "$SAMPLE" "$out" --size 640x480 --filter "$filter" --geometry "$geometry"
  expect_status "$what" 0
  got=$("$CHECK" psnr "$SAMPLE" "$out") || fail "$what: no PSNR"
  case $psnr:$got in
    inf:inf | finite:[0-9]*) ;;
    *) fail "$what: PSNR $got dB, expected $psnr" ;;
  esac
done <<CASES
nearest centred inf
bilinear centred inf
fixed-cubic centred inf
linear centred inf
cubic centred inf
nearest engine inf
bilinear engine inf
fixed-cubic engine finite
linear engine finite
cubic engine finite
CASES

# Letterbox: a 16:9 picture in 640x480 gets the full width and bands above
# and below; a 4:3 picture in 1280x720 the full height and bands at the
# sides. The picture itself is a plain scale to its area.
run_zelmar resize "$SAMPLE" "$W/letterbox.png" --size 640x480 --letterbox 16:9 --fill ff8000
expect_status "letterbox" 0
ok "letterbox 16:9 in 640x480" "$CHECK" check-resize "$SAMPLE" "$W/letterbox.png" 640x480 cubic centred 0,60,640,360,ff8000
run_zelmar resize "$SAMPLE" "$W/pillarbox.png" --size 1280x720 --letterbox 4:3 --fill '#102030' --filter linear
expect_status "pillarbox" 0
ok "pillarbox 4:3 in 1280x720" "$CHECK" check-resize "$SAMPLE" "$W/pillarbox.png" 1280x720 linear centred 160,0,960,720,102030
run_zelmar resize "$SAMPLE" "$W/ratio.png" --size 400x400 --letterbox 2 --filter nearest
ok "letterbox ratio 2 in 400x400" "$CHECK" check-resize "$SAMPLE" "$W/ratio.png" 400x400 nearest centred 0,100,400,200,000000
# Odd bands: the extra row goes below, the extra column right. In the engine
# geometry too the picture is a plain scale to its size.
run_zelmar resize "$SAMPLE" "$W/odd-bands.png" --size 301x201 --letterbox 2.39:1 --fill 00ff00 --geometry engine
expect_status "odd letterbox bands" 0
ok "letterbox 2.39:1 in 301x201, engine" "$CHECK" check-resize "$SAMPLE" "$W/odd-bands.png" 301x201 cubic engine 0,37,301,126,00ff00
run_zelmar resize "$SAMPLE" "$W/odd-pillars.png" --size 300x201 --letterbox 1:1 --fill 0000ff
expect_status "odd pillarbox bands" 0
ok "letterbox 1:1 in 300x201" "$CHECK" check-resize "$SAMPLE" "$W/odd-pillars.png" 300x201 cubic centred 49,0,201,201,0000ff

# JPEG: written and read back close to the original (the colour bars
# would show swapped channels), and readable as input.
run_zelmar resize "$SAMPLE" "$W/card.jpg" --size 640x480 --filter nearest
expect_status "jpeg out" 0
ok "jpeg close to the original" "$CHECK" close "$SAMPLE" "$W/card.jpg" 12
run_zelmar resize "$W/card.jpg" "$W/from-jpeg.png" --size 300x200 --filter cubic
expect_status "jpeg in" 0
ok "jpeg input matches zelmarScale" "$CHECK" check-resize "$W/card.jpg" "$W/from-jpeg.png" 300x200 cubic centred
run_zelmar resize "$SAMPLE" "$W/CARD.JPEG" --size 160x120
expect_status "upper-case .JPEG" 0

# An existing output is replaced, with the permissions a new file gets.
umask 022
printf 'old' >"$W/replace.png"
run_zelmar resize "$SAMPLE" "$W/replace.png" --size 64x48
expect_status "replace" 0
ok "replaced output decodes" "$CHECK" check-resize "$SAMPLE" "$W/replace.png" 64x48 cubic centred
perms=$(ls -l "$W/replace.png" | cut -c1-10)
[ "$perms" = "-rw-r--r--" ] || fail "output permissions $perms under umask 022"
leftovers=$(find "$W" -name '.*' -type f)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
finish
