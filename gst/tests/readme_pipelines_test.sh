#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's GStreamer pipelines, run as they stand: every gst-launch-1.0
# command of the section's shell blocks, in a folder that holds the
# input.mp4 the first one reads; each must exit 0 and write its output.
# Arguments: plugin folder, build folder, README.md.
. "$(dirname "$0")/gst_env.sh"
README=$3

launch "make input.mp4" videotestsrc num-buffers=5 ! video/x-raw,format=I420,width=320,height=240 \
  ! x264enc speed-preset=ultrafast ! mp4mux ! filesink location="$WORK/input.mp4"

awk '/^## /{section = ($0 == "## GStreamer")} section && /^```/{block = !block; next}
     section && block' "$README" |
  sed -e ':a' -e '/\\$/N; s/\\\n//; ta' | grep '^gst-launch-1.0' >"$WORK/pipelines"
count=$(wc -l <"$WORK/pipelines")
[ "$count" -eq 3 ] || fail "the README shows $count pipelines, expected 3"

while IFS= read -r pipeline; do
  if ! (cd "$WORK" && sh -c "$pipeline") >"$WORK/out" 2>&1; then
    fail "README pipeline failed: $pipeline: $(cat "$WORK/out")"
  fi
done <"$WORK/pipelines"
for output in output.mp4 letterboxed.png; do
  [ -s "$WORK/$output" ] || fail "the README's pipelines wrote no $output"
done
finish
