#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize with hostile and damaged files: headers that claim huge
# pictures take no picture memory before their data fails (peak resident
# memory measured), a JPEG of too many progressive scans is stopped, a
# stream that is no picture is refused from its first bytes, the pixel limit
# is the user's to change, running out of memory is reported as that, and a
# JPEG cut short and closed with an end marker is refused when it is
# Huffman-coded (an arithmetic-coded one cannot be told from a whole one).
# $4 is the format_check helper, $5 "sanitize" in the sanitizer build.
. "$(dirname "$0")/common.sh"
FCHECK=$4
BUILD_KIND=${5:-plain}
W=$WORK

# Headers of 16384x16384 pictures with a few bytes of data: a PNG (69
# bytes), a baseline JPEG (its 623 bytes of headers and 10 of data) and a
# progressive one. The pixel limit is raised so that the size is accepted.
"$CHECK" make-png-header "$W/header.png" 16384 16384 || fail "make PNG header"
"$ZELMAR" resize "$SAMPLE" "$W/card.jpg" --size 320x240 || fail "make JPEG"
"$CHECK" patch-jpeg-size "$W/card.jpg" "$W/big.jpg" 16384 16384 || fail "patch JPEG"
head -c 633 "$W/big.jpg" >"$W/header.jpg"
"$FCHECK" progressive "$SAMPLE" "$W/card-progressive.jpg" usual || fail "make progressive JPEG"
"$CHECK" patch-jpeg-size "$W/card-progressive.jpg" "$W/big-progressive.jpg" 16384 16384 || fail "patch JPEG"
head -c 2000 "$W/big-progressive.jpg" >"$W/header-progressive.jpg"
# And a TIFF with its first strip only, a GIF with its first line only, a
# lossless WebP cut after its header, all within the default pixel limit.
for format in tiff gif webp; do
  "$FCHECK" hostile-header "$format" "$W/header.$format" 10000 || fail "make $format header"
done
for name in header.png header.jpg header-progressive.jpg header.tiff header.gif header.webp; do
  # shellcheck disable=SC2046 # two numbers: the status and the peak in MiB
  set -- $("$FCHECK" peak-rss "$ZELMAR" resize "$W/$name" "$W/o.png" --size 64x64 --max-pixels 300000000 2>"$W/stderr")
  echo "$name ($(wc -c <"$W/$name") bytes): exit status $1, peak resident memory $2 MiB"
  [ "$1" -eq 1 ] || fail "$name: exit status $1, expected 1"
  # A 16384x16384 picture is 1 GiB; the command itself, even under the
  # sanitizers, needs far less than 200 MiB.
  [ "$2" -lt 200 ] || fail "$name: peak resident memory $2 MiB"
  grep -q "$name: truncated or corrupt" "$W/stderr" || fail "$name: $(cat "$W/stderr")"
done

# Progressive JPEGs: libjpeg's usual 10 scans decode to what libjpeg itself
# decodes; one scan per coefficient (190) is stopped.
run_zelmar resize "$W/card-progressive.jpg" "$W/progressive.png" --size 640x480 --filter nearest
expect_status "progressive JPEG" 0
ok "progressive JPEG pixels" "$FCHECK" same-rgba "$W/progressive.png" "$W/card-progressive.jpg"
"$FCHECK" progressive "$SAMPLE" "$W/many-scans.jpg" many || fail "make many-scan JPEG"
run_zelmar resize "$W/many-scans.jpg" "$W/o.png" --size 64x64
expect_status "190-scan JPEG" 1
expect_one_line_naming "190-scan JPEG" "many-scans.jpg: refused: a progressive JPEG of more than 64 scans"

# Streams that are no picture are refused from their first bytes: endless
# ones, and a pipe whose writer sends a few bytes and then waits (were the
# command to read on, it would wait with it until the timeout).
for device in /dev/zero /dev/urandom; do
  run_zelmar resize "$device" "$W/o.png" --size 64x64
  expect_status "$device" 1
  expect_one_line_naming "$device" "$device: not a PNG, JPEG, BMP, WebP, TIFF or GIF file"
done
mkfifo "$W/slow"
(printf 'no picture, and more to come'; exec sleep 60) >"$W/slow" 2>/dev/null &
writer=$!
timeout 30 "$ZELMAR" resize "$W/slow" "$W/o.png" --size 64x64 2>"$W/stderr"
STATUS=$?
kill "$writer" 2>/dev/null
ERR=$(cat "$W/stderr")
expect_status "a pipe that stays open" 1
expect_one_line_naming "a pipe that stays open" "slow: not a PNG"

# The pixel limit: the test card has 307200 pixels.
# OPTIONS | STATUS | TEXT THE MESSAGE NAMES
while IFS='|' read -r options status token; do
  # shellcheck disable=SC2086
  run_zelmar resize "$SAMPLE" "$W/limited.png" --size 64x48 $options
  expect_status "$options" "$status"
  [ -z "$token" ] || expect_one_line_naming "$options" "$token"
done <<CASES
--max-pixels 307200|0|
--max-pixels 307199|1|more than the limit of 307199 pixels (raise it with --max-pixels)
--max-pixels 0|2|--max-pixels '0'
--max-pixels 1e6|2|--max-pixels '1e6'
--max-pixels 1073676290|2|--max-pixels '1073676290'
--quality 0|2|--quality '0'
--quality 101|2|--quality '101'
--flatten white|2|--flatten 'white'
CASES
# The default refuses what Pillow refuses, before reading pixels.
"$CHECK" make-png-header "$W/over-default.png" 16384 11000 || fail "make PNG header"
run_zelmar resize "$W/over-default.png" "$W/o.png" --size 64x64
expect_status "over the default limit" 1
expect_one_line_naming "over the default limit" "more than the limit of 178956970 pixels (raise it with --max-pixels)"

# Out of memory, with the address space limited (not under the sanitizers,
# whose shadow memory needs more): an 8000x8000 picture read whole does not
# fit in 200 MiB, nor the coefficients of a progressive 6000x6000 one. Each
# is reported as memory, naming the file. (Scaled as its rows are decoded,
# the 8000x8000 picture fits: checked below.)
if [ "$BUILD_KIND" != sanitize ]; then
  "$FCHECK" flat-jpeg "$W/large.jpg" 8000 8000 baseline || fail "make large JPEG"
  "$FCHECK" flat-jpeg "$W/large-progressive.jpg" 6000 6000 progressive || fail "make large JPEG"
  while read -r name text; do
    ZELMAR_TEST_WHOLE_PICTURES=1 \
      "$FCHECK" limited 200 "$ZELMAR" resize "$W/$name" "$W/o.png" --size 64x64 2>"$W/stderr"
    STATUS=$?
    ERR=$(cat "$W/stderr")
    expect_status "$name in 200 MiB" 1
    expect_one_line_naming "$name in 200 MiB" "$name: $text"
  done <<CASES
large.jpg out of memory
large-progressive.jpg out of memory decoding the JPEG (libjpeg: Insufficient memory
CASES
  "$FCHECK" limited 200 "$ZELMAR" resize "$W/large.jpg" "$W/o.png" --size 64x64 2>"$W/stderr"
  STATUS=$?
  ERR=$(cat "$W/stderr")
  expect_status "large.jpg in 200 MiB, scaled as it is decoded" 0
fi

# A JPEG cut short and closed with an end marker: refused at every cut
# point when Huffman-coded. Arithmetic coding defines the data after a
# marker as zeros, so a cut arithmetic-coded file is a valid encoding of
# some picture and is refused only where those zeros decode to a code that
# cannot occur, as the README says; how often is printed.
cut_points() {
  size=$(wc -c <"$1")
  cut=$2
  while [ "$cut" -lt "$size" ]; do
    echo "$cut"
    cut=$((cut + $3))
  done
}
for cut in $(cut_points "$W/card.jpg" 700 1000); do
  head -c "$cut" "$W/card.jpg" >"$W/cut.jpg"
  printf '\377\331' >>"$W/cut.jpg"
  run_zelmar resize "$W/cut.jpg" "$W/o.png" --size 64x64
  expect_status "Huffman-coded JPEG cut at $cut" 1
done
"$FCHECK" progressive "$SAMPLE" "$W/arithmetic.jpg" arithmetic || fail "make arithmetic JPEG"
run_zelmar resize "$W/arithmetic.jpg" "$W/arithmetic.png" --size 640x480 --filter nearest
expect_status "arithmetic-coded JPEG" 0
ok "arithmetic-coded JPEG pixels" "$FCHECK" same-rgba "$W/arithmetic.png" "$W/arithmetic.jpg"
refused=0
tried=0
for cut in $(cut_points "$W/arithmetic.jpg" 700 1000); do
  head -c "$cut" "$W/arithmetic.jpg" >"$W/cut.jpg"
  printf '\377\331' >>"$W/cut.jpg"
  run_zelmar resize "$W/cut.jpg" "$W/o.png" --size 64x64
  tried=$((tried + 1))
  [ "$STATUS" -eq 0 ] || refused=$((refused + 1))
done
echo "arithmetic-coded JPEG cut short and closed: $refused of $tried cut points refused"
finish
