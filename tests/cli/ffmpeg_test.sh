#!/bin/sh
# ffmpeg | zelmar stream | ffmpeg: frame count and size come through.
# Skipped (status 77) where ffmpeg is not installed.
. "$(dirname "$0")/common.sh"
if ! command -v ffmpeg >/dev/null 2>&1 || ! command -v ffprobe >/dev/null 2>&1; then
  echo "ffmpeg or ffprobe not installed: skipped"
  exit 77
fi
W=$WORK
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=10 -frames:v 20 -pix_fmt bgra -f rawvideo - |
  "$ZELMAR" stream --from 320x240 --to 640x360 --letterbox 4:3 2>"$W/zelmar.err" |
  ffmpeg -v error -f rawvideo -pix_fmt bgr0 -video_size 640x360 -framerate 10 -i - \
    -c:v ffv1 -y "$W/out.mkv" || fail "pipeline failed: $(cat "$W/zelmar.err")"
frames=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames -of csv=p=0 "$W/out.mkv")
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$W/out.mkv")
[ "$frames" = 20 ] || fail "ffmpeg read $frames frames, expected 20"
[ "$size" = 640x360 ] || fail "ffmpeg read frames of $size, expected 640x360"
case $(cat "$W/zelmar.err") in *"20 frames"*) ;; *) fail "zelmar summary: $(cat "$W/zelmar.err")" ;; esac
finish
