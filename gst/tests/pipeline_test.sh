#!/bin/sh
# SPDX-License-Identifier: MIT
# zelmarscale in real pipelines: the issue's test source to a window-sized
# fake sink, frames written through filesink equal to zelmar stream on the
# same input frames, and a file decoded, scaled and encoded again.
# Arguments: plugin folder, build folder, zelmar command, same_colours.
. "$(dirname "$0")/gst_env.sh"
ZELMAR=$3
SAME_COLOURS=$4

launch "720p to 1080p" videotestsrc num-buffers=60 ! video/x-raw,format=BGRx,width=1280,height=720 \
  ! zelmarscale ! video/x-raw,width=1920,height=1080 ! fakesink

# stream_case NAME FORMAT FROM TO PATTERN 'ELEMENT PROPERTIES' ZELMAR-STREAM-OPTIONS...
# The source's frames go to one file through a tee and, scaled, to another;
# zelmar stream scales the first file and the colour bytes must agree.
stream_case() {
  name=$1 format=$2 from=$3 to=$4 pattern=$5 properties=$6
  shift 6
  # shellcheck disable=SC2086 # the properties are words for gst-launch
  launch "$name" videotestsrc num-buffers=4 pattern="$pattern" \
    ! video/x-raw,format="$format",width="${from%x*}",height="${from#*x}" \
    ! tee name=t t. ! queue ! filesink location="$WORK/$name.in" \
    t. ! queue ! zelmarscale $properties \
    ! video/x-raw,width="${to%x*}",height="${to#*x}",pixel-aspect-ratio=1/1 \
    ! filesink location="$WORK/$name.out" || return
  if ! "$ZELMAR" stream --from "$from" --to "$to" "$@" <"$WORK/$name.in" >"$WORK/$name.ref" \
    2>"$WORK/$name.err"; then
    fail "$name: zelmar stream: $(cat "$WORK/$name.err")"
    return
  fi
  "$SAME_COLOURS" "$WORK/$name.ref" "$WORK/$name.out" "${to%x*}" "${to#*x}" ||
    fail "$name: zelmarscale and zelmar stream differ"
}

stream_case cubic-up BGRx 320x240 640x480 snow ""
stream_case cubic-down BGRx 640x480 200x150 zone-plate ""
stream_case linear-engine BGRx 320x240 480x360 snow "filter=linear geometry=engine" \
  --filter linear --geometry engine
stream_case nearest-rgb RGBx 160x120 400x300 smpte "filter=nearest" --filter nearest
stream_case fixed-cubic BGRx 320x240 352x264 snow "filter=fixed-cubic" --filter fixed-cubic
stream_case bilinear BGRx 320x240 256x192 snow "filter=bilinear" --filter bilinear
stream_case borders BGRx 320x240 640x360 smpte "fill-colour=0x204060" --letterbox 4:3 --fill 204060
stream_case no-borders BGRx 320x240 640x360 snow "add-borders=false"

# A file decoded, scaled and encoded again, as the README shows.
launch "make a file" videotestsrc num-buffers=10 ! video/x-raw,width=320,height=240 \
  ! jpegenc ! matroskamux ! filesink location="$WORK/in.mkv"
launch "decode, scale, encode" filesrc location="$WORK/in.mkv" ! decodebin ! videoconvert \
  ! video/x-raw,format=BGRx ! zelmarscale ! video/x-raw,width=640,height=480 ! videoconvert \
  ! jpegenc ! matroskamux ! filesink location="$WORK/out.mkv"
gst-launch-1.0 -v filesrc location="$WORK/out.mkv" ! decodebin ! fakesink >"$WORK/decoded" 2>&1 ||
  fail "the re-encoded file does not decode: $(cat "$WORK/decoded")"
grep -q "width=(int)640, height=(int)480" "$WORK/decoded" ||
  fail "the re-encoded file is not 640x480: $(cat "$WORK/decoded")"

finish
