#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize with files whose data asks for far more than their pictures
# need, and with large pictures of every format: the memory and time of each
# follow the picture, not the file. Each file is made here by the
# heavy_files helper ($4), which also measures each run: exit status, peak
# resident memory (the child's ru_maxrss) and time, all printed.
#
# The memory of each run must stay within its picture, the output and
# 64 MiB, plus, where a decoder needs it, its own copy of the picture's data,
# named in the table (the files, which the readers other than BMP's hold
# while they decode, are all far smaller than 64 MiB but the BMP). Under the
# sanitizers (whose allocator keeps freed memory for a while, $5 "sanitize")
# the figures are printed only.
#
# Time is asserted only where the work must stop within milliseconds, a
# refusal or a picture of 100x100: such a run takes about 10 ms, where
# inflating compressed data to its end took 2.3 s for 1 GiB. The bound is
# 500 ms, far above the runs' own 100 ms target, so that a loaded machine or
# a sanitizer build does not fail it.
. "$(dirname "$0")/common.sh"
HEAVY=$4
BUILD_KIND=${5:-plain}
W=$WORK
FAST_MS=500
OUTPUT=1000x1000

# NAME | HOW THE HELPER MAKES IT | STATUS | PICTURE | DECODER'S OWN MIB | FAST | MESSAGE NAMES
while IFS='|' read -r name make status picture decoder fast message; do
  # shellcheck disable=SC2086 # the helper's subcommand and arguments
  set -- $make
  subcommand=$1
  shift
  "$HEAVY" "$subcommand" "$W/$name" "$@" || { fail "make $name"; continue; }
  # shellcheck disable=SC2046 # three numbers: status, MiB, milliseconds
  set -- $("$HEAVY" measure "$ZELMAR" resize "$W/$name" "$W/out.png" --size "$OUTPUT" 2>"$W/stderr")
  run_status=$1 mib=$2 ms=$3
  pw=${picture%x*} ph=${picture#*x}
  picture_mib=$(((pw * ph * 4) >> 20))
  if [ "$run_status" -ne 0 ]; then picture_mib=0; fi
  bound=$((picture_mib + 4 + 64 + decoder))
  echo "$name ($(wc -c <"$W/$name") bytes, $picture): exit status $run_status," \
    "peak $mib MiB (bound $bound), $ms ms"
  [ "$run_status" -eq "$status" ] ||
    fail "$name: exit status $run_status, expected $status: $(cat "$W/stderr")"
  if [ -n "$message" ]; then
    grep -q "$name: .*$message" "$W/stderr" || fail "$name: message $(cat "$W/stderr")"
  fi
  if [ "$BUILD_KIND" != sanitize ]; then
    [ "$mib" -le "$bound" ] || fail "$name: peak $mib MiB, more than $bound MiB"
  fi
  if [ "$fast" = fast ]; then
    [ "$ms" -le "$FAST_MS" ] || fail "$name: $ms ms, more than $FAST_MS ms"
  fi
done <<CASES
idat-1gib.png|png-overlong 100 100 1024|0|100x100|0|fast|
idat-4gib.png|png-overlong 100 100 4096|0|100x100|0|fast|
text-700mib.png|png-text 100 7|0|16x16|0|fast|
deflate-1gib.tif|tiff-overlong 100 100 1024|0|100x100|0|fast|
shared-strips.tif|tiff-shared strips 16384 10880|1|16384x10880|0|fast|strips that share their data
shared-tiles.tif|tiff-shared tiles 16384 10880|1|16384x10880|0|fast|tiles that share their data
animated.webp|webp-animated 6000 6000 3|0|6000x6000|0||
lossy.webp|flat webp-lossy 6000 6000|0|6000x6000|0||
one-strip.tif|flat tiff-strip 6000 6000|0|6000x6000|0||
flat.png|flat png 6000 6000|0|6000x6000|0||
flat.jpg|flat jpeg 6000 6000|0|6000x6000|0||
flat.gif|flat gif 6000 6000|0|6000x6000|0||
flat.bmp|flat bmp 6000 6000|0|6000x6000|0||
strips.tif|flat tiff-strips 6000 6000|0|6000x6000|0||
tiles.tif|flat tiff-tiles 6000 6000|0|6000x6000|0||
lossless.webp|flat webp-lossless 6000 6000|0|6000x6000|0||
progressive.jpg|flat jpeg-progressive 6000 6000|0|6000x6000|103||
CASES

# Pictures whose rows are scaled as they are decoded: a run holds the
# output (4 MiB, and the PNG writer's few rows) and the scaler's rows, not
# the picture, so its peak stays under the output + 32 MiB whatever the
# picture's size. Each is a 13000x13000 picture (645 MiB in memory) in a
# file of a few MiB at most.
streamed_bound=$((4 + 32))
for kind in png jpeg tiff-strips gif; do
  name=big-$kind
  "$HEAVY" flat "$W/$name" "$kind" 13000 13000 || { fail "make $name"; continue; }
  # shellcheck disable=SC2046 # three numbers: status, MiB, milliseconds
  set -- $("$HEAVY" measure "$ZELMAR" resize "$W/$name" "$W/out.png" --size "$OUTPUT" \
    2>"$W/stderr")
  run_status=$1 mib=$2 ms=$3
  echo "$name ($(wc -c <"$W/$name") bytes, 13000x13000), scaled as it is decoded:" \
    "exit status $run_status, peak $mib MiB (bound $streamed_bound), $ms ms"
  [ "$run_status" -eq 0 ] || fail "$name: exit status $run_status: $(cat "$W/stderr")"
  if [ "$BUILD_KIND" != sanitize ]; then
    [ "$mib" -le "$streamed_bound" ] || fail "$name: peak $mib MiB, more than $streamed_bound MiB"
  fi
  rm -f "$W/$name"
done
finish
