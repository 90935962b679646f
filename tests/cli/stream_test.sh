#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar stream end to end: frames byte-exact against the library (all four
# bytes; every plane), frame counts, the end of input inside a frame,
# progress output, the size forms and the line giving the size.
. "$(dirname "$0")/common.sh"
W=$WORK

# stream_case NAME FROM TO FILTER GEOMETRY FRAMES [EXTRA_BYTES] [OPTIONS...]
# The geometry is passed as --geometry unless it is "default" (centred).
# PIXFMT, when set, is the pixel format of the frames, SITING that of their
# chroma (left unless set).
stream_case() {
  name=$1 from=$2 to=$3 filter=$4 geometry=$5 frames=$6 extra=$7
  shift 7
  fw=${from%x*} fh=${from#*x}
  pixfmt=${PIXFMT:-bgr0}
  "$CHECK" make-frames "$fw" "$fh" "$frames" 7 "$extra" "$pixfmt" >"$W/$name.in" ||
    fail "$name: make frames"
  if [ "$geometry" = default ]; then
    geometry=centred
  else
    set -- --geometry "$geometry" "$@"
  fi
  "$ZELMAR" stream --from "$from" --to "$to" --filter "$filter" "$@" \
    <"$W/$name.in" >"$W/$name.out" 2>"$W/$name.err"
  STATUS=$?
  ERR=$(cat "$W/$name.err")
  ok "$name: frames match the library's" \
    "$CHECK" check-stream "$W/$name.in" "$W/$name.out" "$from" "$to" "$filter" "$geometry" \
    "$frames" "$pixfmt" "${SITING:-left}"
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
--from 2x2 --to 64x64 --geometry engine|3|--from 2x2
--from 2x2 --to 64x64 --geometry engine|3|at least 3 pixels wide and 3 high; this one is 2x2
--from 64x64 --to 8x8 --geometry engine|3|--to 8x8
--from 2x2 --to 64x64 --dry-run|0|2x2 to 64x64
--from 64x64 --to 8x8 --dry-run|0|64x64 to 8x8
--from 64x64 --to 1x1 --dry-run|0|64x64 to 1x1
--from 64x64 --to 1x1 --pix-fmt yuv420p --dry-run|0|64x64 to 1x1 yuv420p
--from 64x64 --to 64xx|2|--to
--from 0x64 --to 64x64|2|--from
--from 64x64 --to 99999x16|2|--to
--from 64x64 --to 64x64 --filter sinc|2|sinc
--from 64x64 --to 64x64 --fill 00ff00|2|--fill
--from 64x64 --to 64x64 --letterbox 16:0|2|--letterbox
--from 64x64 --to 64x64 --geometry bad|2|--geometry 'bad'
--from 64x64 --to 64x64 --geometry|2|--geometry
--from 64x64 --to 64x64 --geometry Centred|2|--geometry 'Centred'
--from 64x64 --to 64x64 --pix-fmt yuv420p --geometry engine|2|not yuv420p
--from 64x64 --to 64x64 --pix-fmt yuv12|2|--pix-fmt 'yuv12'
--from 64x64 --to 64x64 --pix-fmt nv12 --chroma-siting middle|2|--chroma-siting 'middle'
--from 64x64 --to 64x64 --pix-fmt nv12 --colour-matrix srgb|2|--colour-matrix 'srgb'
--from 64x64 --to -1:-1|2|--to -1:-1
--from 64x64 --to -2:0|2|--to -2:0
--from 64x64 --to 64:-0|2|-N needs N from 1
--from 64x64 --to 64:x|2|--to '64:x'
--from 64x64 --to 99999:-2|2|--to 99999:-2
--from 64x64 --to 64:64 --fit 32x32|2|not both
CASES
# Every pixel format, every filter, enlarging with an odd source and
# shrinking to an odd destination: the alpha orders filter the fourth byte
# as a channel, the 24-bit ones give the colours of 32-bit pixels padded
# with 0, the others are the library's on the same planes; with threads.
for pixfmt in bgr0 bgra rgb0 rgba bgr24 rgb24 gray yuv420p yuv422p yuv444p nv12 nv21 \
    yuyv422 uyvy422; do
  for filter in nearest bilinear fixed-cubic linear cubic; do
    PIXFMT=$pixfmt stream_case "$pixfmt-$filter-up" 37x29 64x40 "$filter" default 3 0 \
      --pix-fmt "$pixfmt" --threads 3
    expect_status "$pixfmt $filter enlarging" 0
    PIXFMT=$pixfmt stream_case "$pixfmt-$filter-down" 64x40 23x17 "$filter" default 2 0 \
      --pix-fmt "$pixfmt" --threads 2
    expect_status "$pixfmt $filter shrinking" 0
  done
  PIXFMT=$pixfmt stream_case "$pixfmt-partial" 40x30 20x16 cubic default 2 7 --pix-fmt "$pixfmt"
  expect_status "$pixfmt partial frame" 1
  case $ERR in *"frame 3 (7 of "*) ;; *) fail "$pixfmt partial: message is '$ERR'" ;; esac
done

# Halved chroma in each of its sitings.
for pixfmt in yuv420p nv21 uyvy422; do
  for siting in left centre top-left; do
    PIXFMT=$pixfmt SITING=$siting stream_case "$pixfmt-$siting" 31x21 48x36 cubic default 2 0 \
      --pix-fmt "$pixfmt" --chroma-siting "$siting"
    expect_status "$pixfmt sited $siting" 0
  done
done

# Letterboxed, the bands in the fill colour through each matrix; with
# halved chroma the picture's offset and size are kept even by the library.
while read -r pixfmt from to aspect fill matrix; do
  fw=${from%x*} fh=${from#*x}
  "$CHECK" make-frames "$fw" "$fh" 2 9 0 "$pixfmt" >"$W/box.in" || fail "make frames"
  "$ZELMAR" stream --from "$from" --to "$to" --pix-fmt "$pixfmt" --letterbox "$aspect" \
    --fill "$fill" --colour-matrix "$matrix" --quiet <"$W/box.in" >"$W/box.out" ||
    fail "$pixfmt letterboxed at $aspect failed"
  ok "$pixfmt letterboxed at $aspect in $fill, $matrix" \
    "$CHECK" check-stream "$W/box.in" "$W/box.out" "$from" "$to" cubic centred 2 "$pixfmt" left \
    "$aspect" "$fill" "$matrix"
done <<'CASES'
yuv420p 40x30 65x33 1.3333 ff8000 bt709
nv12 40x30 33x65 1.3333 00ff40 bt601
yuv422p 40x30 64x48 0.5 2040ff bt2020
yuyv422 40x30 63x21 1.7778 ffffff bt709
yuv444p 40x30 50x50 2 102030 bt601
gray 40x30 50x50 2 808080 bt709
CASES

# The size forms: what --dry-run prints on standard output, and the note
# when a derived side was rounded to whole chroma samples.
while read -r from to pixfmt expected note; do
  run_zelmar stream --from "$from" --to "$to" --pix-fmt "$pixfmt" --dry-run </dev/null
  expect_status "--to $to for $from $pixfmt" 0
  [ "$OUT" = "$expected" ] || fail "--to $to for $from $pixfmt: printed '$OUT', expected $expected"
  case $note in
    -) case $ERR in *rounded*) fail "--to $to for $from $pixfmt: a note: $ERR" ;; esac ;;
    *) case $ERR in *"--to $to: $note rounded to"*"$pixfmt's halved chroma"*) ;;
         *) fail "--to $to for $from $pixfmt: no note on the $note: $ERR" ;; esac ;;
  esac
  case $ERR in *"$from to $expected $pixfmt"*) ;; *) fail "--to $to: size line is '$ERR'" ;; esac
done <<'CASES'
1920x1080 x480 bgr0 853x480 -
1920x1080 x480 yuv420p 854x480 width
1920x1080 x480 nv12 854x480 width
1920x1080 x480 yuyv422 854x480 width
1920x1080 x480 yuv444p 853x480 -
1920x1080 x480 gray 853x480 -
1920x1080 x720 yuv420p 1280x720 -
1080x1920 853x yuv420p 853x1516 -
1080x1920 853x yuv422p 853x1516 -
1080x1920 853x yuv444p 853x1516 -
1000x999 333x yuv420p 333x332 height
1000x999 333x yuv422p 333x333 -
1000x999 33.3% yuv420p 334x332 width
1000x999 33.3% bgr0 333x333 -
1920x1080 1280:720 yuv420p 1280x720 -
1920x1080 1281:721 yuv420p 1281x721 -
1920x1080 -1:480 yuv420p 853x480 -
1920x1080 -2:480 bgr0 854x480 -
1920x1080 -2:480 yuv420p 854x480 -
1920x1080 -8:480 yuv420p 856x480 -
1920x1080 -16:480 yuv420p 848x480 -
1920x1080 853:-1 yuv420p 853x480 -
1920x1080 853:-2 yuv420p 853x480 -
1920x1080 853:-4 yuv420p 853x480 -
1920x1080 853:-64 yuv420p 853x448 -
1080x1920 853:-1 yuv420p 853x1516 -
64x48 -3:1 bgr0 3x1 -
CASES
# --fit: the side it derives on the chroma grid too, within the box.
while read -r from box pixfmt expected; do
  run_zelmar stream --from "$from" --fit "$box" --pix-fmt "$pixfmt" --dry-run </dev/null
  [ "$OUT" = "$expected" ] || fail "--fit $box for $from $pixfmt: printed '$OUT', expected $expected"
done <<'CASES'
1920x1080 853x853 yuv420p 853x480
1920x1080 1000x561 yuv420p 998x561
1920x1080 1000x561 bgr0 997x561
1000x999 333x333 yuv420p 333x332
1000x999 333x333 yuv422p 333x333
CASES

# The size line comes before the first frame: it is there while the
# command still waits for its input.
mkfifo "$W/wait.fifo"
"$ZELMAR" stream --from 64x48 --to x32 --pix-fmt yuv420p <"$W/wait.fifo" >"$W/wait.out" \
  2>"$W/wait.err" &
exec 3>"$W/wait.fifo"
tries=0
until grep -q "64x48 to 42x32 yuv420p" "$W/wait.err" || [ $tries -ge 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
grep -q "64x48 to 42x32 yuv420p" "$W/wait.err" ||
  fail "no size line while waiting for the first frame: $(cat "$W/wait.err")"
"$CHECK" make-frames 64 48 2 3 0 yuv420p >&3
exec 3>&-
wait $! || fail "waiting stream failed: $(cat "$W/wait.err")"
[ "$(wc -c <"$W/wait.out")" -eq $((2 * (42 * 32 + 2 * 21 * 16))) ] ||
  fail "waiting stream wrote $(wc -c <"$W/wait.out") bytes"

# The default threads are the CPUs the process may run on.
if command -v taskset >/dev/null 2>&1 && taskset -c 0,1 true 2>/dev/null; then
  ERR=$(taskset -c 0,1 "$ZELMAR" stream --from 1920x1080 --to 1280x720 --dry-run 2>&1 >/dev/null)
  case $ERR in *", 2 threads"*) ;; *) fail "two CPUs allowed: $ERR" ;; esac
  ERR=$(taskset -c 0 "$ZELMAR" stream --from 1920x1080 --to 1280x720 --dry-run 2>&1 >/dev/null)
  case $ERR in *", 1 thread"*) ;; *) fail "one CPU allowed: $ERR" ;; esac
  ERR=$(taskset -c 0 "$ZELMAR" stream --from 1920x1080 --to 1280x720 --threads 3 --dry-run 2>&1 >/dev/null)
  case $ERR in *", 3 threads"*) ;; *) fail "--threads 3 on one CPU: $ERR" ;; esac
else
  echo "note: taskset cannot narrow the CPUs here; affinity cases skipped"
fi

# Into a pipe, with the stages overlapping: frames smaller and larger than
# the pipe, read at once, late, and in small pieces, are each the library's.
while read -r from to frames reader; do
  fw=${from%x*} fh=${from#*x}
  "$CHECK" make-frames "$fw" "$fh" "$frames" 5 >"$W/piped.in" || fail "make frames"
  case $reader in
    cat) "$ZELMAR" stream --from "$from" --to "$to" --quiet <"$W/piped.in" | cat >"$W/piped.out" ;;
    late) "$ZELMAR" stream --from "$from" --to "$to" --quiet <"$W/piped.in" | { sleep 0.3; cat; } >"$W/piped.out" ;;
    pieces) "$ZELMAR" stream --from "$from" --to "$to" --quiet <"$W/piped.in" | dd bs=3000 2>/dev/null >"$W/piped.out" ;;
  esac
  ok "piped $from to $to, $frames frames, $reader" \
    "$CHECK" check-stream "$W/piped.in" "$W/piped.out" "$from" "$to" cubic centred "$frames"
done <<'CASES'
64x48 32x24 300 cat
64x48 32x24 300 late
40x30 64x48 200 pieces
320x240 1280x960 6 cat
320x240 1280x960 6 late
640x480 1280x960 3 pieces
CASES

# --quiet drops the summary, and an error still shows.
"$CHECK" make-frames 32 32 2 1 | "$ZELMAR" stream --from 32x32 --to 64x64 --quiet >/dev/null 2>"$W/quiet.err" ||
  fail "--quiet run failed"
[ ! -s "$W/quiet.err" ] || fail "--quiet printed: $(cat "$W/quiet.err")"
"$CHECK" make-frames 32 32 1 1 5 | "$ZELMAR" stream --from 32x32 --to 64x64 --quiet >/dev/null 2>"$W/quiet.err"
[ $? -eq 1 ] && grep -q "ends inside frame 2" "$W/quiet.err" || fail "--quiet hid the error: $(cat "$W/quiet.err")"

# A reader that goes away ends the command with an error naming standard
# output, whatever stage is waiting.
"$CHECK" make-frames 64 64 200 1 | "$ZELMAR" stream --from 64x64 --to 640x640 --threads 2 2>"$W/closed.err" | head -c 1000 >/dev/null
grep -q "standard output: Broken pipe" "$W/closed.err" || fail "closed output: $(cat "$W/closed.err")"
# ... and so does one that goes away while the input stays open and quiet:
# the command ends without waiting for more input.
{
  "$CHECK" make-frames 64 64 3 1
  sleep 1
  [ -e "$W/exited" ] && : >"$W/exited-early"
} | { "$ZELMAR" stream --from 64x64 --to 640x640 2>"$W/closed.err"; : >"$W/exited"; } | head -c 10 >/dev/null
grep -q "standard output: Broken pipe" "$W/closed.err" || fail "closed output, open input: $(cat "$W/closed.err")"
[ -e "$W/exited-early" ] || fail "closed output, open input: the command waited for its input to end"

# Letterbox over a scan of destinations and aspects, in each geometry:
# accepted exactly when the picture (the library's rule, worked out here by
# awk: full height when the destination is at least as wide as the aspect,
# else full width, the other side rounded to nearest) is at least the
# geometry's smallest side each way (16 pixels in the engine geometry, 1 in
# the centred one); refused with status 3 naming that picture otherwise,
# never silently stretched.
for geometry in engine centred; do
  least=1
  [ "$geometry" = engine ] && least=16
  for size in 16x16 17x64 64x16 64x64 100x31 31x100 640x16; do
    for aspect in 0.001 0.01 0.2 0.25 0.26 1 3.9 4 4.1 100 1000; do
      expected=$(echo "$size $aspect $least" | awk '{
        split($1, s, "x"); w = s[1]; h = s[2]; a = $2; m = $3
        if (w >= h * a) { pw = int(h * a + 0.5); if (pw > w) pw = w; ph = h }
        else { ph = int(w / a + 0.5); if (ph > h) ph = h; pw = w }
        print pw "x" ph, (pw >= m && ph >= m) ? 0 : 3 }')
      run_zelmar stream --from 40x40 --to "$size" --letterbox "$aspect" --threads 1 \
        --geometry "$geometry" </dev/null
      expect_status "letterbox $aspect in $size, $geometry (picture ${expected% *})" "${expected#* }"
      if [ "${expected#* }" = 3 ]; then
        expect_one_line_naming "letterbox $aspect in $size, $geometry" \
          "the picture would be ${expected% *}"
      fi
    done
  done
done

# Out of memory names what it was for (skipped where an address space
# limit cannot be set, as under the sanitizers).
if (ulimit -v 400000 && "$ZELMAR" --version) >/dev/null 2>&1; then
  (ulimit -v 400000 && "$ZELMAR" stream --from 16000x16000 --to 16000x16000 --filter nearest \
    --quiet </dev/null >"$W/oom.out" 2>"$WORK/stderr")
  STATUS=$? ERR=$(cat "$WORK/stderr")
  expect_status "stream out of memory" 1
  expect_one_line_naming "stream out of memory" "16000x16000"
  expect_one_line_naming "stream out of memory" "out of memory"
  (ulimit -v 400000 && "$ZELMAR" resize "$SAMPLE" "$W/oom.png" --size 16000x16000 \
    >"$W/oom.out" 2>"$WORK/stderr")
  STATUS=$? ERR=$(cat "$WORK/stderr")
  expect_status "resize out of memory" 1
  expect_one_line_naming "resize out of memory" "testcard.png"
  expect_one_line_naming "resize out of memory" "out of memory for the 16000x16000 output"
else
  echo "note: no address space limit here; out-of-memory cases skipped"
fi
finish
