#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmarscale straight after a decoder: an H.264 file (made here) decoded,
# scaled in the decoder's own format and encoded again, and played by
# playbin with zelmarscale as its video filter. A few small frames each.
# Arguments: plugin folder, build folder.
. "$(dirname "$0")/gst_env.sh"

FRAMES=5
launch "make in.mp4" videotestsrc num-buffers=$FRAMES \
  ! video/x-raw,format=I420,width=320,height=240 ! x264enc speed-preset=ultrafast \
  ! mp4mux ! filesink location="$WORK/in.mp4"

# decoded_frames FILE: "WIDTHxHEIGHT FRAMES" of the file's decoded video.
decoded_frames() {
  gst-launch-1.0 -v filesrc location="$1" ! decodebin ! fakesink silent=false \
    >"$WORK/decoded" 2>&1 || return 1
  size=$(sed -n 's/.*fakesink0.GstPad:sink: caps = .*width=(int)\([0-9]*\), height=(int)\([0-9]*\).*/\1x\2/p' \
    "$WORK/decoded" | head -n 1)
  echo "$size $(grep -c 'last-message = chain' "$WORK/decoded")"
}

# The decoder's I420 goes into zelmarscale with no converter between.
if gst-launch-1.0 -v filesrc location="$WORK/in.mp4" ! decodebin ! zelmarscale \
  ! video/x-raw,width=1280,height=720 ! x264enc ! mp4mux ! filesink location="$WORK/out.mp4" \
  >"$WORK/transcode" 2>&1; then
  grep -q "zelmarscale0.GstPad:sink: caps = video/x-raw, format=(string)I420, width=(int)320" \
    "$WORK/transcode" || fail "zelmarscale did not take the decoder's I420: $(cat "$WORK/transcode")"
  grep -q "zelmarscale0.GstPad:src: caps = video/x-raw, format=(string)I420, width=(int)1280, height=(int)720" \
    "$WORK/transcode" || fail "zelmarscale did not give 1280x720 I420: $(cat "$WORK/transcode")"
  got=$(decoded_frames "$WORK/out.mp4") || fail "out.mp4 does not decode: $(cat "$WORK/decoded")"
  [ "$got" = "1280x720 $FRAMES" ] || fail "out.mp4 holds $got, expected 1280x720 $FRAMES"
else
  fail "decodebin ! zelmarscale ! x264enc failed: $(cat "$WORK/transcode")"
fi

# playbin with the element as its video filter, video and audio to fake
# sinks: every frame reaches the sink through zelmarscale.
if gst-launch-1.0 -v playbin uri="file://$WORK/in.mp4" video-filter=zelmarscale \
  video-sink="fakesink silent=false" audio-sink=fakesink >"$WORK/playbin" 2>&1; then
  # playbin keeps the size, so the element passes buffers through, and
  # gst-launch reports the caps of one of its two pads or of both: either
  # says I420 only if the element took it, as it never converts formats.
  grep -q -E "zelmarscale0.GstPad:(sink|src): caps = video/x-raw, format=\(string\)I420" \
    "$WORK/playbin" || fail "playbin's zelmarscale did not take I420: $(cat "$WORK/playbin")"
  chains=$(grep -c "fakesink0: last-message = chain" "$WORK/playbin")
  [ "$chains" -eq "$FRAMES" ] || fail "playbin showed $chains frames, expected $FRAMES"
  grep -q -E "CRITICAL|WARNING" "$WORK/playbin" && fail "playbin warns: $(cat "$WORK/playbin")"
else
  fail "playbin video-filter=zelmarscale failed: $(cat "$WORK/playbin")"
fi

finish
