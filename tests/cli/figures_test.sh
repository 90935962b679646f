#!/bin/sh
# SPDX-License-Identifier: MIT
# The pictures the project shows: the README's figure of the geometries is
# what its generator draws, and make demo writes every file it lists, each
# of its size. $4, $5, $6: zelmar_testcard, zelmar_geometry_figure,
# zelmar_side_by_side.
. "$(dirname "$0")/common.sh"
FIGURE=$5
SIDE_BY_SIDE=$6
W=$WORK

ok "geometry figure generator" "$FIGURE" "$W/geometry.png"
ok "committed docs/geometry.png matches the generator" \
  "$CHECK" same-pixels "$SOURCE/docs/geometry.png" "$W/geometry.png"

# The demo, run from elsewhere into a folder of its own; the build it uses
# is the one holding the command under test.
build=${ZELMAR%/tools/zelmar}
(cd "$W" && sh "$SOURCE/tools/demo.sh" "$build" "$W/demo") >"$W/demo.out" 2>"$W/demo.err"
STATUS=$?
ERR=$(cat "$W/demo.err")
expect_status "make demo" 0
[ -z "$ERR" ] || fail "the demo wrote to stderr: $ERR"
while read -r file size; do
  grep -q "wrote demo/$file " "$W/demo.out" || fail "the demo does not list $file: $(cat "$W/demo.out")"
  ok "demo $file is $size" "$CHECK" check-size "$W/demo/$file" "$size"
done <<CASES
testcard-1920x1440.png 1920x1440
testcard-1280x960.png 1280x960
testcard-1024x576.png 1024x576
testcard-320x240.png 320x240
testcard-160x120.png 160x120
testcard-427x320.png 427x320
testcard-letterbox-1280x720.png 1280x720
testcard-1920x1440-engine.png 1920x1440
geometry-corner.png 1248x446
CASES

# Side by side, a picture and its exact 2x nearest enlargement give equal
# panels; sizes that are no whole multiple, or a corner outside the
# picture, are refused.
"$ZELMAR" resize "$SAMPLE" "$W/double.png" --size 1280x960 --filter nearest || fail "2x nearest"
ok "side by side" "$SIDE_BY_SIDE" "$W/pair.png" 100,150,8,6 4 "A=$SAMPLE" "B=$W/double.png"
ok "side by side of the picture itself" "$SIDE_BY_SIDE" "$W/same.png" 100,150,8,6 4 "A=$SAMPLE" "B=$SAMPLE"
ok "panels of an exact enlargement equal the source's" "$CHECK" same-pixels "$W/same.png" "$W/pair.png"
"$ZELMAR" resize "$SAMPLE" "$W/odd.png" --size 1000x750 || fail "1000x750"
while IFS='|' read -r args token; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  "$SIDE_BY_SIDE" "$W/refused.png" $args >/dev/null 2>"$W/stderr"
  STATUS=$?
  ERR=$(cat "$W/stderr")
  expect_status "side by side $args" 2
  expect_one_line_naming "side by side $args" "$token"
done <<CASES
0,0,8,8 4 A=$SAMPLE B=$W/odd.png|odd.png
636,0,8,8 4 A=$SAMPLE|outside
0,0,8,8 3 A=$SAMPLE B=$W/double.png|double.png
0,0,8 4 A=$SAMPLE|corner
0,0,8,8 0 A=$SAMPLE|zoom
0,0,8,8 4 $SAMPLE|LABEL=FILE
CASES
finish
