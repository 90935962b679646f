#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmar resize into --output-dir when an output, its name resolved
# (symbolic links followed, hard links seen by device and inode), would be
# one of the run's inputs or another of its outputs: the run is refused
# before any file is touched, with the usage status and one line naming
# both files.
. "$(dirname "$0")/common.sh"
W=$WORK
mkdir "$W/fixtures"
cp "$SAMPLE" "$W/fixtures/a.png"
"$ZELMAR" resize "$SAMPLE" "$W/fixtures/a.jpg" --size 64x48 || fail "make a.jpg"
"$ZELMAR" resize "$SAMPLE" "$W/fixtures/b.png" --size 32x24 || fail "make b.png"

# snapshot: every name under the current folder with its type, link
# target, inode and link count, then each file's checksum.
snapshot() {
  find . -printf '%p %y %l %i %n\n' | sort
  find . -type f -exec cksum {} + | sort
}

number=0
while IFS='|' read -r setup args first second; do
  [ -n "$args" ] || continue
  number=$((number + 1))
  mkdir "$W/case$number"
  cp "$W/fixtures/"* "$W/case$number/"
  cd "$W/case$number" || exit 1
  eval "$setup"
  snapshot >"$W/before"
  # shellcheck disable=SC2086
  run_zelmar resize $args --size 16x16
  expect_status "resize $args ($setup)" 2
  expect_one_line_naming "resize $args ($setup)" "$first"
  expect_one_line_naming "resize $args ($setup)" "$second"
  snapshot >"$W/after"
  cmp -s "$W/before" "$W/after" || fail "resize $args ($setup): files changed: $(diff "$W/before" "$W/after")"
  cd "$W" || exit 1
done <<'CASES'
:|a.jpg a.png --output-dir . --format png|a.jpg|a.png
mkdir sub && cp b.png sub/a.png|sub/a.png a.png --output-dir .|sub/a.png|a.png
:|a.png --output-dir .|a.png|./a.png
mkdir out && ln -s y.png out/x.png && cp a.png x.png && cp b.png y.png|x.png y.png --output-dir out|x.png|y.png
mkdir out && ln -s y.png out/x.png && cp a.png x.png && cp b.png y.png && cp b.png out/y.png|x.png y.png --output-dir out|x.png|y.png
mkdir out && ln -s ../b.png out/a.png|a.png b.png --output-dir out|a.png|b.png
mkdir out && ln a.png out/b.png|b.png a.png --output-dir out|b.png|a.png
mkdir sub out && cp b.png sub/a.png|a.png sub/a.png --output-dir out|sub/a.png|out/a.png
CASES
finish
