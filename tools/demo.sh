#!/bin/sh
# SPDX-License-Identifier: MIT
# make demo: scales the bundled 640x480 test card up and down with the
# default filter and geometry (cubic, centred) into demo-output/, then
# enlarges it once more in the engine geometry and puts the same corner of
# the source and of both enlargements side by side, zoomed, so that the
# engine's shift shows.   Usage: tools/demo.sh [BUILD_DIR [OUTPUT_DIR]]
set -eu
build=${1:-build}
out=${2:-demo-output}
root=$(cd "$(dirname "$0")/.." && pwd)
here=$(pwd)
case $build in /*) ;; *) build=$here/$build ;; esac
case $out in /*) ;; *) out=$here/$out ;; esac
tools=$build/tools
zelmar=$tools/zelmar
sample=tools/zelmar/sample/testcard.png
cd "$root"
mkdir -p "$out"
# Names relative to where the demo was started, when it is under there.
shown() { case $1 in "$here"/*) echo "${1#"$here"/}" ;; *) echo "$1" ;; esac; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# resize FILE NOTE ARGS...: one run of the command, listed with its time.
resize() {
  file=$out/$1
  note=$2
  shift 2
  start=$(now_ms)
  "$zelmar" resize "$sample" "$file" "$@"
  printf "  wrote %-44s %-26s %5d ms\n" "$(shown "$file")" "($note)" $(($(now_ms) - start))
}

echo "Scaling $sample (640x480) with the cubic filter into $(shown "$out")/:"
for step in "1920x1440:enlarged 3x" "1280x960:enlarged 2x" "1024x576:stretched to 16:9" \
            "320x240:shrunk 2:1" "160x120:shrunk 4:1" "427x320:shrunk 1.5:1"; do
  resize "testcard-${step%%:*}.png" "${step#*:}" --size "${step%%:*}"
done
resize testcard-letterbox-1280x720.png "4:3 in 16:9" --size 1280x720 --letterbox 4:3 --fill 202020
resize testcard-1920x1440-engine.png "enlarged 3x, engine" --size 1920x1440 --geometry engine

# Where four boxes of fine lines meet, 16x16 source pixels at 24x; the ticks
# mark source pixels. The centred enlargement lines up with the source, the
# engine's sits a third of a source pixel up and to the left.
corner=$out/geometry-corner.png
"$tools/zelmar_side_by_side" "$corner" 120,296,16,16 24 "SOURCE=$sample" \
  "CENTRED 3X=$out/testcard-1920x1440.png" "ENGINE 3X=$out/testcard-1920x1440-engine.png"
printf "  wrote %-44s %s\n" "$(shown "$corner")" "(one corner: source, centred, engine)"
echo "Times include reading and writing the PNG files. Try: $zelmar --help"
