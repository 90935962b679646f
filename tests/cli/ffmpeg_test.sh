#!/bin/sh
# SPDX-License-Identifier: MIT
# ffmpeg | zelmar stream | ffmpeg: frame count and size come through, and
# the frames, stored losslessly by ffmpeg, are the library's own, in 32-bit,
# 24-bit and Y'CbCr formats.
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

# testsrc2 through zelmar stream on 4 threads into lossless FFV1: decoded
# again, the frames are byte for byte what zelmarScale makes of the source.
source="testsrc2=size=320x240:rate=25"
ffmpeg -v error -f lavfi -i "$source" -frames:v 20 -pix_fmt bgra -f rawvideo "$W/src.raw" ||
  fail "ffmpeg testsrc2"
ffmpeg -v error -f lavfi -i "$source" -frames:v 20 -pix_fmt bgra -f rawvideo - |
  "$ZELMAR" stream --from 320x240 --to 480x360 --threads 4 --pix-fmt bgra 2>"$W/zelmar.err" |
  ffmpeg -v error -f rawvideo -pix_fmt bgra -video_size 480x360 -framerate 25 -i - \
    -c:v ffv1 -y "$W/lossless.mkv" || fail "testsrc2 pipeline failed: $(cat "$W/zelmar.err")"
frames=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames -of csv=p=0 "$W/lossless.mkv")
[ "$frames" = 20 ] || fail "ffmpeg read $frames frames of the testsrc2 pipeline, expected 20"
ffmpeg -v error -i "$W/lossless.mkv" -f rawvideo -pix_fmt bgra "$W/lossless.raw" || fail "ffmpeg decode"
ok "testsrc2 frames are zelmarScale's" \
  "$CHECK" check-stream "$W/src.raw" "$W/lossless.raw" 320x240 480x360 cubic centred 20 bgra
# The same as ffmpeg's 3-byte frames.
ffmpeg -v error -f lavfi -i "$source" -frames:v 20 -pix_fmt rgb24 -f rawvideo "$W/src24.raw" ||
  fail "ffmpeg testsrc2 rgb24"
"$ZELMAR" stream --from 320x240 --to 480x360 --threads 4 --pix-fmt rgb24 --quiet <"$W/src24.raw" |
  ffmpeg -v error -f rawvideo -pix_fmt rgb24 -video_size 480x360 -framerate 25 -i - \
    -c:v ffv1 -y "$W/lossless24.mkv" || fail "rgb24 pipeline failed"
ffmpeg -v error -i "$W/lossless24.mkv" -f rawvideo -pix_fmt rgb24 "$W/lossless24.raw" || fail "ffmpeg decode rgb24"
ok "rgb24 testsrc2 frames are zelmarScale's" \
  "$CHECK" check-stream "$W/src24.raw" "$W/lossless24.raw" 320x240 480x360 cubic centred 20 rgb24

# ffmpeg's own yuv420p and nv12 frames, straight through: the size from
# --dry-run handed to the encoder as a script would, the frames stored in
# FFV1 and decoded again byte for byte those zelmarScalePlanes makes.
for pixfmt in yuv420p nv12; do
  ffmpeg -v error -f lavfi -i "$source" -frames:v 12 -pix_fmt $pixfmt -f rawvideo "$W/src-$pixfmt.raw" ||
    fail "ffmpeg testsrc2 $pixfmt"
  size=$("$ZELMAR" stream --from 320x240 --to -2:270 --pix-fmt $pixfmt --dry-run 2>/dev/null)
  [ "$size" = 360x270 ] || fail "$pixfmt --dry-run printed '$size', expected 360x270"
  ffmpeg -v error -f lavfi -i "$source" -frames:v 12 -pix_fmt $pixfmt -f rawvideo - |
    "$ZELMAR" stream --from 320x240 --to -2:270 --pix-fmt $pixfmt --threads 3 2>"$W/zelmar.err" |
    ffmpeg -v error -f rawvideo -pix_fmt $pixfmt -video_size "$size" -framerate 25 -i - \
      -c:v ffv1 -y "$W/lossless-$pixfmt.mkv" || fail "$pixfmt pipeline failed: $(cat "$W/zelmar.err")"
  ffmpeg -v error -i "$W/lossless-$pixfmt.mkv" -f rawvideo -pix_fmt $pixfmt "$W/lossless-$pixfmt.raw" ||
    fail "ffmpeg decode $pixfmt"
  ok "$pixfmt testsrc2 frames are zelmarScalePlanes's" \
    "$CHECK" check-stream "$W/src-$pixfmt.raw" "$W/lossless-$pixfmt.raw" 320x240 "$size" cubic \
    centred 12 $pixfmt
done
finish
