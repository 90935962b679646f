#!/bin/sh
# SPDX-License-Identifier: MIT
# gst-inspect-1.0 on the built plugin: no warnings, and every property of
# the element documented with its range or values.
# Arguments: plugin folder, build folder.
. "$(dirname "$0")/gst_env.sh"

for target in "$PLUGIN_DIR/libgstzelmar.so" zelmarscale; do
  if ! gst-inspect-1.0 "$target" >"$WORK/out" 2>"$WORK/err"; then
    fail "gst-inspect-1.0 $target failed: $(cat "$WORK/err")"
    continue
  fi
  [ -s "$WORK/err" ] && fail "gst-inspect-1.0 $target wrote to stderr: $(cat "$WORK/err")"
  grep -q -i -E "warn|critical" "$WORK/out" && fail "gst-inspect-1.0 $target warns: $(cat "$WORK/out")"
done

# The element's page: each property with its text, flags and default.
gst-inspect-1.0 zelmarscale >"$WORK/element" 2>&1
for expected in \
  "filter *: How output pixels are made" \
  "Enum \"GstZelmarScaleFilter\" Default: 4, \"cubic\"" \
  "(2): fixed-cubic" \
  "geometry *: Where output pixels sample" \
  "Enum \"GstZelmarScaleGeometry\" Default: 0, \"centred\"" \
  "add-borders *: Keep the input's display aspect ratio" \
  "fill-colour *: Colour of the bands of add-borders as 0xRRGGBB" \
  "Range: 0 - 16777215 Default: 0" \
  "threads *: Threads that make each frame" \
  "Range: 0 - 64 Default: 0" \
  "changeable in NULL, READY, PAUSED or PLAYING state" \
  "alpha *: What the alpha of BGRA and RGBA means to the colours" \
  "Enum \"GstZelmarScaleAlpha\" Default: 1, \"straight\"" \
  "(2): premultiplied" \
  "straight alpha is premultiplied around the scale" \
  "format: { (string)I420, (string)YV12, (string)NV12, (string)NV21, (string)Y42B, (string)Y444, (string)YUY2, (string)UYVY, (string)GRAY8, (string)RGB, (string)BGR, (string)BGRx, (string)BGRA, (string)RGBx, (string)RGBA }" \
  "video/x-raw(format:Interlaced)"; do
  grep -q -e "$expected" "$WORK/element" || fail "gst-inspect-1.0 zelmarscale lacks: $expected"
done

finish
