#!/bin/sh
# make demo: scales the bundled 640x480 test card up and down with the
# default (cubic) filter into demo-output/ and says what it wrote and how
# long each took.   Usage: tools/demo.sh [BUILD_DIR]
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
zelmar=$build/tools/zelmar
sample=tools/zelmar/sample/testcard.png
out=demo-output
cd "$root"
mkdir -p "$out"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

echo "Scaling $sample (640x480) with the cubic filter into $out/:"
for step in "1920x1440:enlarged 3x" "1280x960:enlarged 2x" "1024x576:stretched to 16:9" \
            "320x240:shrunk 2:1" "160x120:shrunk 4:1" "427x320:shrunk 1.5:1"; do
  size=${step%%:*}
  note=${step#*:}
  file=$out/testcard-$size.png
  start=$(now_ms)
  "$zelmar" resize "$sample" "$file" --size "$size"
  printf "  wrote %-46s %-22s %5d ms\n" "$file" "($note)" $(($(now_ms) - start))
done
file=$out/testcard-letterbox-1280x720.png
start=$(now_ms)
"$zelmar" resize "$sample" "$file" --size 1280x720 --letterbox 4:3 --fill 202020
printf '  wrote %-46s %-22s %5d ms\n' "$file" "(4:3 in 16:9)" $(($(now_ms) - start))
echo "Times include reading and writing the PNG files. Try: $zelmar --help"
