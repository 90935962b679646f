#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize and stream sizes as users write them: every form against
# sizes worked out by hand (aspect kept, rounded to nearest, halves up), the
# output checked against zelmarScale to that size; the same forms for
# stream's --to; output identical for 1, 2 and 8 threads.
. "$(dirname "$0")/common.sh"
W=$WORK
ok "make 101x75 bmp" "$CHECK" make-bmp "$W/odd.bmp" 101 75 top-down opaque

# SOURCE | OPTION | EXPECTED SIZE
while IFS='|' read -r source option expected; do
  [ -n "$source" ] || continue
  case $source in card) in=$SAMPLE ;; *) in=$W/odd.bmp ;; esac
  out=$W/size-$source-$(echo "$option" | tr ' %' '_p').png
  # shellcheck disable=SC2086
  run_zelmar resize "$in" "$out" $option --filter linear
  expect_status "$source $option" 0
  ok "$source $option is $expected" "$CHECK" check-size "$out" "$expected"
  ok "$source $option matches zelmarScale" "$CHECK" check-resize "$in" "$out" "$expected" linear centred
done <<'CASES'
card|--size 320x200|320x200
card|--size 320x|320x240
card|--size x100|133x100
card|--size 1000x|1000x750
card|--size 50%|320x240
card|--size 12.5%|80x60
card|--size 33%|211x158
card|--size 150%|960x720
card|--fit 200x200|200x150
card|--fit 1000x100|133x100
card|--fit 1280x1280|1280x960
card|--fit 640x480|640x480
odd|--size 50%|51x38
odd|--size 202x|202x150
odd|--size x150|202x150
odd|--size 23x|23x17
odd|--size x16|22x16
odd|--fit 100x100|100x74
odd|--fit 30x100|30x22
CASES

# stream --to takes the same forms, against --from.
"$CHECK" make-frames 101 75 2 3 >"$W/odd.raw" || fail "make frames"
while IFS='|' read -r option expected; do
  [ -n "$option" ] || continue
  # shellcheck disable=SC2086
  "$ZELMAR" stream --from 101x75 $option --filter cubic <"$W/odd.raw" >"$W/odd.out" 2>"$W/err"
  STATUS=$? ERR=$(cat "$W/err")
  expect_status "stream $option" 0
  case $ERR in *"to $expected in"*) ;; *) fail "stream $option: summary is '$ERR', expected $expected" ;; esac
  ok "stream $option frames" "$CHECK" check-stream "$W/odd.raw" "$W/odd.out" 101x75 "$expected" cubic centred 2
done <<'CASES'
--to 202x|202x150
--to x150|202x150
--to 50%|51x38
--to 200%|202x150
--fit 100x100|100x74
CASES

# Threads: every count gives the same bytes, one file or several.
for threads in 1 2 8; do
  run_zelmar resize "$SAMPLE" "$W/threads-$threads.png" --size 1111x777 --threads "$threads"
  expect_status "resize --threads $threads" 0
  mkdir "$W/batch-$threads"
  run_zelmar resize "$SAMPLE" "$W/odd.bmp" "$W/threads-1.png" --output-dir "$W/batch-$threads" \
    --format bmp --size 50% --threads "$threads"
  expect_status "batch --threads $threads" 0
  "$CHECK" make-frames 320 240 5 9 | "$ZELMAR" stream --from 320x240 --to 1280x720 \
    --threads "$threads" --quiet >"$W/stream-$threads.raw" || fail "stream --threads $threads"
done
for threads in 2 8; do
  cmp -s "$W/threads-1.png" "$W/threads-$threads.png" || fail "resize: --threads $threads differs from 1"
  cmp -s "$W/stream-1.raw" "$W/stream-$threads.raw" || fail "stream: --threads $threads differs from 1"
  for name in testcard odd threads-1; do
    cmp -s "$W/batch-1/$name.bmp" "$W/batch-$threads/$name.bmp" ||
      fail "batch: $name.bmp with --threads $threads differs from 1"
  done
done
ok "threaded resize matches zelmarScale" "$CHECK" check-resize "$SAMPLE" "$W/threads-8.png" 1111x777 cubic centred

# Malformed sizes and thread counts are usage errors naming the option.
while IFS='|' read -r args token; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run_zelmar resize "$SAMPLE" "$W/bad.png" $args
  expect_status "resize $args" 2
  expect_one_line_naming "resize $args" "$token"
done <<'CASES'
--size 50|--size '50'
--size 5x5x5|--size '5x5x5'
--size 1.23456%|--size '1.23456%'
--size %|--size '%'
--size 64x64%|--size '64x64%'
--size 200000%|more than 100000%
--size 40000x|--size 40000x
--fit 64x|--fit '64x'
--fit 50%|--fit '50%'
--size 64x64 --threads 0|--threads '0'
--size 64x64 --threads 65|--threads '65'
--size 64x64 --threads two|--threads 'two'
CASES
finish
