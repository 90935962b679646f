#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize and stream sizes as users write them: every form against
# sizes worked out by hand (aspect kept, rounded to nearest, halves up), the
# output checked against zelmarScale to that size, or for --cover against
# zelmarScale of the centred part of the source worked out by hand; only
# shrinking with > and --no-enlarge; the same forms for stream's --to;
# output identical for 1, 2 and 8 threads.
. "$(dirname "$0")/common.sh"
W=$WORK
ok "make 101x75 bmp" "$CHECK" make-bmp "$W/odd.bmp" 101 75 top-down opaque

# The card (640x480) is a PNG, scaled as it is read; odd.bmp (101x75) is
# read whole first. Both are opaque colour, scaled in RGB24.
# SOURCE | OPTION | EXPECTED SIZE | PART OF THE SOURCE SCALED (X,Y,W,H; whole if empty)
while IFS='|' read -r source option expected part; do
  [ -n "$source" ] || continue
  case $source in card) in=$SAMPLE ;; *) in=$W/odd.bmp ;; esac
  out=$W/size-$source-$(echo "$option" | tr ' %>' '_pg').png
  # shellcheck disable=SC2086
  run_zelmar resize "$in" "$out" $option --filter linear
  expect_status "$source $option" 0
  ok "$source $option is $expected" "$CHECK" check-size "$out" "$expected"
  if [ -n "$part" ]; then
    ok "$source $option matches zelmarScale of $part" \
      "$CHECK" check-planes "$in" "$out" "$expected" linear rgb24 "$part"
  else
    ok "$source $option matches zelmarScale" \
      "$CHECK" check-resize "$in" "$out" "$expected" linear centred
  fi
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
card|--fit 200|200x150
odd|--fit 30|30x22
card|--fit 200x200>|200x150
card|--fit 200>|200x150
card|--fit 1000x1000>|640x480
card|--fit 1000>|640x480
card|--fit 1000x1000 --no-enlarge|640x480
card|--fit 1000x100>|133x100
card|--size 50%>|320x240
card|--size 150%>|640x480
card|--size 150% --no-enlarge|640x480
card|--size 1000x>|640x480
card|--size x100>|133x100
card|--size 320x200>|320x200
card|--size 800x200>|640x200
odd|--size 202x --no-enlarge|101x75
card|--cover 200x200|200x200|80,0,480,480
card|--cover 200|200x200|80,0,480,480
card|--cover 320x100|320x100|0,140,640,200
card|--cover 1000x1000|1000x1000|80,0,480,480
card|--cover 100x100>|100x100|80,0,480,480
card|--cover 100x100 --no-enlarge|100x100|80,0,480,480
card|--cover 1000x100>|640x100|0,190,640,100
card|--cover 1000x1000>|640x480|0,0,640,480
odd|--cover 50x50|50x50|13,0,75,75
odd|--cover 40x10|40x10|0,25,101,25
odd|--cover 16x800|16x800|49,0,2,75
CASES

# --cover crops the same part whether the rows are scaled as they are read
# or once the picture is whole.
for option in "--cover 320x100" "--cover 1000x100>" "--cover 200"; do
  name=$(echo "$option" | tr ' >' '_g')
  # shellcheck disable=SC2086
  "$ZELMAR" resize "$SAMPLE" "$W/rows-$name.png" $option || fail "rows $option"
  # shellcheck disable=SC2086
  ZELMAR_TEST_WHOLE_PICTURES=1 "$ZELMAR" resize "$SAMPLE" "$W/whole-$name.png" $option ||
    fail "whole $option"
  cmp -s "$W/rows-$name.png" "$W/whole-$name.png" || fail "$option: rows and whole picture differ"
done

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
--size 50|--size 50: a single number is vipsthumbnail's box; use --fit 50
--size 200x200^|use --cover 200x200
--fit 100x|--fit '100x'
--fit 0|--fit 0: no pixels
--fit 40000>|--fit 40000>: more than 32767 pixels on a side
--cover 50%|--cover '50%'
--cover 64x|--cover '64x'
--size 64x64 --cover 64x64|not --size and --cover
--fit 64x64 --cover 64x64|not --fit and --cover
-resize 50%|unknown option '-resize': did you mean --size?
-thumbnail 200x200|did you mean --fit?
--size 64x64 -q 85|unknown option '-q': did you mean --quality?
--size 64x64 -quality 85|did you mean --quality?
--crop|did you mean --cover?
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

# Refusals name the sizes, the part of the source scaled, the limit broken
# and the geometry.
while IFS='|' read -r args token; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run_zelmar resize "$W/odd.bmp" "$W/refused.png" $args
  expect_status "resize $args" 3
  expect_one_line_naming "resize $args" "$token"
done <<'CASES'
--cover 8x8 --geometry engine|--cover 8x8: the picture would be 8x8; the engine geometry needs 16 to 32767 pixels on each side
--cover 16x800 --geometry engine|the centred 2x75 of
--cover 16x800 --geometry engine|(101x75) to 16x800: the cubic filter in the engine geometry needs a source at least 3 pixels wide; this one is 2
--fit 8 --geometry engine|--fit 8 gives 8x6 for
--fit 8 --geometry engine|(101x75): the picture would be 8x6; the engine geometry needs 16 to 32767
CASES
finish
