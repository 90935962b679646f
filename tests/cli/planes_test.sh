#!/bin/sh
# SPDX-License-Identifier: MIT
# Grey pictures are scaled as GRAY8 and opaque colour ones as RGB24, and
# written in their own mode: each output is what zelmarScale makes of the
# input's grey or RGB plane in that format, and its file is grey or colour
# as the input was, without alpha. Inputs that are read whole (BMP) and
# scaled as they are read (PNG, TIFF) alike. $4 is the format_check helper.
. "$(dirname "$0")/common.sh"
FCHECK=$4
W=$WORK

for kind in png-grey8 bmp8-grey tiff-grey16 png-rgb16 bmp24 tiff-rgb; do
  "$FCHECK" make "$kind" "$W/$kind" "$W/expected-$kind.png" >"$W/size-$kind" ||
    fail "make $kind"
done

# The inputs are 33x19 (PNG), 37x21 (BMP) and 35x23 (TIFF).
# INPUT | OPTIONS | OUTPUT | SIZE | PLANE | LAYOUT | PART OF THE SOURCE SCALED
while IFS='|' read -r kind options ext size plane layout part; do
  [ -n "$kind" ] || continue
  out=$W/out-$kind-$(echo "$options" | tr ' %>' '_pg').$ext
  # shellcheck disable=SC2086
  run_zelmar resize "$W/$kind" "$out" $options --filter linear
  expect_status "$kind $options to $ext" 0
  [ "$STATUS" -eq 0 ] || continue
  got=$("$FCHECK" layout "$out")
  [ "$got" = "$layout" ] || fail "$kind $options: a $got .$ext, expected $layout"
  case $ext in jpg | webp) continue ;; esac  # lossy: their mode alone is checked
  ok "$kind $options is $size" "$CHECK" check-size "$out" "$size"
  # shellcheck disable=SC2086 # an empty part is no operand
  ok "$kind $options to $ext matches zelmarScale in $plane" \
    "$CHECK" check-planes "$W/$kind" "$out" "$size" linear "$plane" $part
done <<'CASES'
png-grey8|--size 23x17|png|23x17|gray8|grey
png-grey8|--size 200%|tif|66x38|gray8|grey
png-grey8|--fit 20|jpg||gray8|grey
bmp8-grey|--size 23x17|png|23x17|gray8|grey
bmp8-grey|--size 30x|tif|30x17|gray8|grey
bmp8-grey|--cover 20x10|png|20x10|gray8|grey|0,1,37,19
tiff-rgb|--cover 10x20|png|10x20|rgb24|colour|11,0,12,23
tiff-grey16|--size 23x17|png|23x17|gray8|grey
tiff-grey16|--size 23x17|jpg||gray8|grey
png-rgb16|--size 23x17|png|23x17|rgb24|colour
png-rgb16|--size 23x17|tif|23x17|rgb24|colour
png-rgb16|--size 23x17|webp||rgb24|colour
bmp24|--size 23x17|png|23x17|rgb24|colour
tiff-rgb|--size 23x17|tif|23x17|rgb24|colour
CASES

# --cover on grey and colour: the centred part, worked out from each
# input's size (a square box: the shorter side's square).
for kind in png-grey8 bmp8-grey png-rgb16 bmp24; do
  read -r size <"$W/size-$kind"
  part=$(echo "$size" | awk -F x '{
    s = $1 < $2 ? $1 : $2; printf "%d,%d,%d,%d", ($1 - s) / 2, ($2 - s) / 2, s, s }')
  case $kind in *grey*) plane=gray8 layout=grey ;; *) plane=rgb24 layout=colour ;; esac
  run_zelmar resize "$W/$kind" "$W/cover-$kind.png" --cover 12 --filter linear
  expect_status "$kind --cover 12" 0
  got=$("$FCHECK" layout "$W/cover-$kind.png")
  [ "$got" = "$layout" ] || fail "$kind --cover 12: a $got PNG, expected $layout"
  ok "$kind --cover 12 matches zelmarScale of $part in $plane" \
    "$CHECK" check-planes "$W/$kind" "$W/cover-$kind.png" 12x12 linear "$plane" "$part"
done

# A grey picture with alpha composited over a colour is colour: scaled and
# written as such.
"$FCHECK" make png-grey-alpha16 "$W/grey-alpha" "$W/expected-grey-alpha.png" >/dev/null ||
  fail "make png-grey-alpha16"
run_zelmar resize "$W/grey-alpha" "$W/grey-alpha-red.png" --size 23x17 --filter linear \
  --flatten ff0000
expect_status "grey alpha --flatten ff0000" 0
got=$("$FCHECK" layout "$W/grey-alpha-red.png")
[ "$got" = colour ] || fail "grey with alpha over red: a $got PNG, expected colour"
ZELMAR_TEST_WHOLE_PICTURES=1 "$ZELMAR" resize "$W/grey-alpha" "$W/grey-alpha-red-whole.png" \
  --size 23x17 --filter linear --flatten ff0000 || fail "grey alpha --flatten, read whole"
cmp -s "$W/grey-alpha-red.png" "$W/grey-alpha-red-whole.png" ||
  fail "grey alpha --flatten: rows and whole picture differ"
finish
