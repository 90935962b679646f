#!/bin/sh
# SPDX-License-Identifier: MIT
# make bench-cli: the zelmar command against bare pipes and vipsthumbnail.
#   1. zelmar stream through pipes (cat | zelmar stream | cat) for three size
#      pairs, with 1 thread and every core, beside bare pipes carrying the
#      same bytes in and out: cat IN | cat and cat OUT | cat at the same time,
#      OUT as many bytes as zelmar writes (the two pipes of the zelmar run,
#      with nothing between them).
#   2. zelmar resize of 48 camera-sized JPEGs into a folder beside
#      vipsthumbnail with the same thread count, when it is installed.
# Runs alternate and the medians of ROUNDS rounds are printed, so that a
# shared machine's noise falls on both alike.
# Usage: bench/cli_bench.sh BUILD_DIR [ROUNDS]
set -eu
build=$1
rounds=${2:-5}
zelmar=$build/tools/zelmar
check=$build/tests/cli/zelmar_cli_check
root=$(cd "$(dirname "$0")/.." && pwd)
cores=$(nproc)
[ "$cores" -le 64 ] || cores=64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }
# median of the numbers on standard input
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# seconds COMMAND...: runs the shell command and prints its wall time
seconds() {
  start=$(now_ns)
  sh -c "$1"
  echo "$(( $(now_ns) - start ))" | awk '{ printf "%.4f\n", $1 / 1e9 }'
}

echo "zelmar stream through pipes, frames per second (medians of $rounds rounds; $(nproc) cores)"
printf '%-22s %7s %12s %12s %12s %10s\n' "pair" "frames" "1 thread" "$cores threads" "bare pipe" "bare/all"
for pair in 1280x720:1920x1080 1920x1080:1280x720 1920x1080:3840x2160; do
  from=${pair%%:*} to=${pair#*:}
  fw=${from%x*} fh=${from#*x} tw=${to%x*} th=${to#*x}
  inBytes=$((fw * fh * 4))
  # about 800 MB of input, so that starting the command (creating the
  # scaler, its threads and buffers) weighs little
  frames=$((800000000 / inBytes))
  "$check" make-frames "$fw" "$fh" "$frames" 1 >"$work/in.raw"
  "$check" make-frames "$tw" "$th" "$frames" 2 >"$work/out.raw"
  : >"$work/one" ; : >"$work/all" ; : >"$work/bare"
  r=0
  while [ "$r" -lt "$rounds" ]; do
    seconds "cat '$work/in.raw' | '$zelmar' stream --from $from --to $to --threads 1 --quiet | cat >/dev/null" >>"$work/one"
    seconds "cat '$work/in.raw' | '$zelmar' stream --from $from --to $to --threads $cores --quiet | cat >/dev/null" >>"$work/all"
    seconds "cat '$work/in.raw' | cat >/dev/null & cat '$work/out.raw' | cat >/dev/null; wait" >>"$work/bare"
    r=$((r + 1))
  done
  one=$(median <"$work/one") all=$(median <"$work/all") bare=$(median <"$work/bare")
  awk -v p="$from->$to" -v f="$frames" -v o="$one" -v a="$all" -v b="$bare" 'BEGIN {
    printf "%-22s %7d %12.1f %12.1f %12.1f %9.2fx\n", p, f, f / o, f / a, f / b, a / b }'
done
rm -f "$work/in.raw" "$work/out.raw"
echo "(bare/all: the bare pipe's frame rate over zelmar's with every core; the target is at most 1.25x)"
echo

# 48 camera-sized JPEGs (4032x3024, 12 megapixels), each a little different.
echo "48 JPEGs of 4032x3024 to 800 pixels wide, into a folder, $cores threads (medians of $rounds rounds)"
mkdir "$work/photos" "$work/zelmar-out" "$work/vips-out"
"$zelmar" resize "$root/tools/zelmar/sample/testcard.png" "$work/card.png" --size 4032x3024 --filter linear
i=0
while [ "$i" -lt 48 ]; do
  fill=$(printf '%02x%02x%02x' $((i * 5)) $((255 - i * 5)) $((i * 3)))
  "$zelmar" resize "$work/card.png" "$work/photos/photo$i.jpg" --size 4032x3024 \
    --letterbox "$((40 + i)):30" --fill "$fill" --threads "$cores"
  i=$((i + 1))
done
: >"$work/z" ; : >"$work/v"
have_vips=false
command -v vipsthumbnail >/dev/null 2>&1 && have_vips=true
r=0
while [ "$r" -lt "$rounds" ]; do
  seconds "'$zelmar' resize '$work'/photos/*.jpg --output-dir '$work/zelmar-out' --size 800x --threads $cores" >>"$work/z"
  if $have_vips; then
    seconds "VIPS_CONCURRENCY=$cores vipsthumbnail '$work'/photos/*.jpg --size 800x -o '$work/vips-out/%s.jpg'" >>"$work/v"
  fi
  r=$((r + 1))
done
printf '  zelmar resize   %8.2f s\n' "$(median <"$work/z")"
if $have_vips; then
  printf '  vipsthumbnail   %8.2f s  (VIPS_CONCURRENCY=%d)\n' "$(median <"$work/v")" "$cores"
else
  echo "  vipsthumbnail   not installed (Debian package libvips-tools)"
fi
