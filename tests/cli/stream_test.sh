#!/bin/sh
# zelmar stream end to end: frames byte-exact against zelmarScale (all four
# bytes), frame counts, the end of input inside a frame, progress output.
. "$(dirname "$0")/common.sh"
W=$WORK

# stream_case NAME FROM TO FILTER GEOMETRY FRAMES [EXTRA_BYTES] [OPTIONS...]
# The geometry is passed as --geometry unless it is "default" (centred).
stream_case() {
  name=$1 from=$2 to=$3 filter=$4 geometry=$5 frames=$6 extra=$7
  shift 7
  fw=${from%x*} fh=${from#*x}
  "$CHECK" make-frames "$fw" "$fh" "$frames" 7 "$extra" >"$W/$name.in" || fail "$name: make frames"
  if [ "$geometry" = default ]; then
    geometry=centred
  else
    set -- --geometry "$geometry" "$@"
  fi
  "$ZELMAR" stream --from "$from" --to "$to" --filter "$filter" "$@" \
    <"$W/$name.in" >"$W/$name.out" 2>"$W/$name.err"
  STATUS=$?
  ERR=$(cat "$W/$name.err")
  ok "$name: frames match zelmarScale" \
    "$CHECK" check-stream "$W/$name.in" "$W/$name.out" "$from" "$to" "$filter" "$geometry" "$frames"
}

stream_case short 40x30 64x48 cubic default 3 0
expect_status short 0
case $ERR in *"3 frames 40x30 to 64x48"*) ;; *) fail "short: summary is '$ERR'" ;; esac

stream_case long 48x36 24x18 linear default 600 0
expect_status long 0
case $ERR in *"600 frames"*) ;; *) fail "long: summary is '$ERR'" ;; esac

# Every filter in both geometries, enlarging and shrinking, all four bytes.
for geometry in centred engine; do
  for filter in nearest bilinear fixed-cubic linear cubic; do
    stream_case "$filter-$geometry-up" 33x25 50x40 "$filter" "$geometry" 3 0
    expect_status "$filter $geometry enlarging" 0
    stream_case "$filter-$geometry-down" 50x40 33x25 "$filter" "$geometry" 3 0
    expect_status "$filter $geometry shrinking" 0
  done
done
stream_case progress 32x32 16x16 cubic default 4 0 --progress
expect_status progress 0
case $ERR in *"frames/s"*"elapsed"*) ;; *) fail "--progress printed no progress line: $ERR" ;; esac

stream_case empty 32x32 64x64 cubic default 0 0
expect_status "empty input" 0
case $ERR in *"0 frames"*) ;; *) fail "empty: summary is '$ERR'" ;; esac

# Input that ends inside frame 4: the three complete frames are written,
# then it fails naming standard input.
stream_case partial 40x30 80x60 cubic default 3 1000
expect_status "partial final frame" 1
case $ERR in *"standard input"*"frame 4"*) ;; *) fail "partial: message is '$ERR'" ;; esac

# Malformed arguments are usage errors (2), sizes the library refuses give
# 3 with the limit; both name the argument.
while IFS='|' read -r args status token; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run_zelmar stream $args </dev/null
  expect_status "stream $args" "$status"
  expect_one_line_naming "stream $args" "$token"
done <<'CASES'
--from 2x2 --to 64x64|3|--from 2x2
--from 2x2 --to 64x64|3|at least 3 pixels wide and 3 high; this one is 2x2
--from 64x64 --to 8x8|3|--to 8x8
--from 64x64 --to 64xx|2|--to
--from 0x64 --to 64x64|2|--from
--from 64x64 --to 99999x16|2|--to
--from 64x64 --to 64x64 --filter sinc|2|sinc
--from 64x64 --to 64x64 --fill 00ff00|2|--fill
--from 64x64 --to 64x64 --letterbox 16:0|2|--letterbox
--from 64x64 --to 64x64 --geometry bad|2|--geometry 'bad'
--from 64x64 --to 64x64 --geometry|2|--geometry
--from 64x64 --to 64x64 --geometry Centred|2|--geometry 'Centred'
CASES
finish
