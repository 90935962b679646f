#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize over many inputs into --output-dir: each good input written
# and checked against zelmarScale, each bad one reported on its own line
# without stopping the others, and the exit status set; --format naming;
# '-' for standard input and output, a reader that goes away; --no-clobber.
# Outputs that collide with inputs or each other: batch_collisions_test.sh.
. "$(dirname "$0")/common.sh"
W=$WORK
mkdir "$W/in" "$W/out" "$W/jpg" "$W/empty"
cp "$SAMPLE" "$W/in/card.png"
ok "make bmp" "$CHECK" make-bmp "$W/in/pattern.bmp" 101 75 bottom-up opaque
printf 'not a picture' >"$W/in/text.png"
"$CHECK" make-bmp "$W/in/tiny.bmp" 2 2 top-down opaque || fail "make tiny bmp"
cp "$SAMPLE" "$W/in/copy.png"

# Good and bad inputs mixed: the good ones are written, each bad one gives
# one line naming it, and the run fails. A size refusal alone gives 3, any
# other failure 1 (the highest status of any input).
run_zelmar resize "$W/in/card.png" "$W/in/text.png" "$W/in/missing.png" "$W/in/pattern.bmp" \
  "$W/in/copy.png" --output-dir "$W/out" --size 200x --threads 4
expect_status "batch with bad inputs" 1
[ "$(wc -l <"$WORK/stderr")" -eq 2 ] || fail "batch: expected two error lines: $ERR"
case $ERR in *text.png*"not a PNG"*) ;; *) fail "batch: text.png not reported: $ERR" ;; esac
case $ERR in *missing.png*"No such file"*) ;; *) fail "batch: missing.png not reported: $ERR" ;; esac
ok "batch card" "$CHECK" check-resize "$SAMPLE" "$W/out/card.png" 200x150 cubic centred
ok "batch copy" "$CHECK" check-resize "$SAMPLE" "$W/out/copy.png" 200x150 cubic centred
ok "batch bmp" "$CHECK" check-resize "$W/in/pattern.bmp" "$W/out/pattern.bmp" 200x149 cubic centred
[ ! -e "$W/out/text.png" ] && [ ! -e "$W/out/missing.png" ] || fail "batch: bad inputs left outputs"
left=$(find "$W/out" -name '.*')
[ -z "$left" ] || fail "batch: temporary files left: $left"

run_zelmar resize "$W/in/tiny.bmp" "$W/in/card.png" --output-dir "$W/empty" --size 64x64 \
  --geometry engine
expect_status "batch with a size refusal" 3
expect_one_line_naming "batch with a size refusal" "tiny.bmp (2x2) to 64x64: the cubic filter in the engine geometry needs"
[ -e "$W/empty/card.png" ] || fail "batch: the refusal stopped the other input"

# --format: DIR gets each input's name with the new extension.
run_zelmar resize "$W/in/card.png" "$W/in/pattern.bmp" --output-dir "$W/jpg" --format jpg --size 50%
expect_status "batch --format jpg" 0
ok "card.jpg" "$CHECK" check-size "$W/jpg/card.jpg" 320x240
ok "pattern.jpg" "$CHECK" check-size "$W/jpg/pattern.jpg" 51x38
[ "$(ls "$W/jpg" | tr '\n' ' ')" = "card.jpg pattern.jpg " ] || fail "batch --format: $(ls "$W/jpg")"

# '-': standard input and output, with --format choosing the format.
"$ZELMAR" resize - - --size 160x --format bmp <"$SAMPLE" >"$W/piped.bmp" 2>"$W/err" ||
  fail "stdin to stdout: $(cat "$W/err")"
ok "stdin to stdout bmp" "$CHECK" check-resize "$SAMPLE" "$W/piped.bmp" 160x120 cubic centred
"$ZELMAR" resize - "$W/from-stdin.png" --fit 100x100 <"$W/in/pattern.bmp" || fail "stdin to file"
ok "stdin to file" "$CHECK" check-resize "$W/in/pattern.bmp" "$W/from-stdin.png" 100x74 cubic centred
"$ZELMAR" resize "$SAMPLE" - --size 64x48 --format png | "$ZELMAR" resize - "$W/chain.png" --size 32x24 ||
  fail "stdout into stdin"
ok "chained through a pipe" "$CHECK" check-size "$W/chain.png" 32x24
printf 'junk' | "$ZELMAR" resize - - --size 64x48 --format png >"$W/nothing.png" 2>"$WORK/stderr"
STATUS=$? ERR=$(cat "$WORK/stderr")
expect_status "bad standard input" 1
expect_one_line_naming "bad standard input" "standard input: not a PNG"
[ ! -s "$W/nothing.png" ] || fail "a failed run wrote to standard output"
# A reader that goes away before the picture is written: status 1 and a
# line naming standard output, not a death by SIGPIPE. The picture is far
# larger than a pipe holds, so the write meets the closed pipe.
{
  "$ZELMAR" resize "$SAMPLE" - --size 640x480 --format bmp 2>"$WORK/stderr"
  echo $? >"$W/closed.status"
} | head -c 10 >/dev/null
STATUS=$(cat "$W/closed.status") ERR=$(cat "$WORK/stderr")
expect_status "standard output closed early" 1
expect_one_line_naming "standard output closed early" "standard output: Broken pipe"

# Usage errors, found before any file is read.
while IFS='|' read -r args token; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run_zelmar resize $args </dev/null
  expect_status "resize $args" 2
  expect_one_line_naming "resize $args" "$token"
done <<CASES
$SAMPLE - --size 64x64|needs --format
$SAMPLE $SAMPLE --output-dir $W/none --size 64x64|--output-dir $W/none
- $SAMPLE --output-dir $W/out --size 64x64|standard input
--output-dir $W/out --size 64x64|at least one INPUT
$SAMPLE $W/o.png --size 64x64 --format gif|--format 'gif'
$SAMPLE $W/o.png --size 64x64 --format ../x|--format '../x'
$SAMPLE $W/o.png $W/p.png --size 64x64|several inputs need --output-dir
CASES

# --no-clobber: an existing output is refused and kept; a new one written.
printf 'earlier' >"$W/kept.png"
run_zelmar resize "$SAMPLE" "$W/kept.png" --size 64x48 --no-clobber
expect_status "--no-clobber over a file" 1
expect_one_line_naming "--no-clobber over a file" "kept.png: exists"
[ "$(cat "$W/kept.png")" = earlier ] || fail "--no-clobber changed the file"
run_zelmar resize "$SAMPLE" "$W/new.png" --size 64x48 --no-clobber
expect_status "--no-clobber, new file" 0
ok "--no-clobber new file" "$CHECK" check-resize "$SAMPLE" "$W/new.png" 64x48 cubic centred
run_zelmar resize "$W/in/card.png" "$W/in/pattern.bmp" --output-dir "$W/out" --size 64x --no-clobber
expect_status "--no-clobber batch" 1
[ "$(wc -l <"$WORK/stderr")" -eq 2 ] || fail "--no-clobber batch: expected two lines: $ERR"
ok "--no-clobber kept the earlier batch output" "$CHECK" check-size "$W/out/card.png" 200x150
finish
