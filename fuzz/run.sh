#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang and libFuzzer, then for each target
# replays its committed corpus (fuzz/corpus/<name>) and fuzzes it for a
# bounded time. Any crash, leak, sanitizer report or failed check fails the
# script; the input that caused it is left in <build>/fuzz-artifacts.
#
#   fuzz/run.sh [build-dir] [seconds per target]
#
# New inputs found while fuzzing go to <build>/fuzz-work, never into the
# committed corpus; to refresh that, see fuzz/README.md.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
SECONDS_PER_TARGET=${2:-60}

pick() {
  for c in "$@"; do
    if command -v "$c" >/dev/null 2>&1; then echo "$c"; return 0; fi
  done
  return 1
}

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
install() {
  echo "installing: $*"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$@"
}

CXX_FUZZ=$(pick clang++ clang++-14) || { install clang-14; CXX_FUZZ=$(pick clang++ clang++-14); }
CC_FUZZ=$(pick clang clang-14)

# The libFuzzer runtime comes in a package of its own on Debian.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  > "$probe/probe.cpp"
if ! "$CXX_FUZZ" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  install libclang-rt-14-dev
fi

if [ ! -f "$BUILD/build.ninja" ]; then
  CC=$CC_FUZZ CXX=$CXX_FUZZ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELMAR_FUZZ=ON -DZELMAR_TESTS=OFF -DZELMAR_BENCH=OFF
fi
cmake --build "$BUILD" --target zelmar_fuzz_all

# The longest one input may run while fuzzing. The committed inputs replay
# under a third of it, so that a slower machine still has room: an input
# that the harness's work and memory bounds do not keep fast fails the
# replay here before it can time out at random later.
PER_INPUT_TIMEOUT=30
REPLAY_TIMEOUT=$((PER_INPUT_TIMEOUT / 3))

mkdir -p "$BUILD/fuzz-artifacts"
status=0
for target in "$BUILD"/fuzz/zelmar_fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/zelmar_fuzz_}
  corpus=fuzz/corpus/$name
  work=$BUILD/fuzz-work/$name
  rm -rf "$work"
  mkdir -p "$work" "$corpus"
  echo "== $name: replaying $(ls "$corpus" | wc -l) committed inputs"
  if ! "$target" -runs=0 -timeout="$REPLAY_TIMEOUT" -rss_limit_mb=4096 \
      -artifact_prefix="$BUILD/fuzz-artifacts/$name-" "$corpus"; then
    status=1
    continue
  fi
  echo "== $name: fuzzing for $SECONDS_PER_TARGET s"
  # -len_control=0: inputs may be long from the start, so the later fields
  # of an input (frame defects, pixel data) are reached at once.
  if ! "$target" -max_total_time="$SECONDS_PER_TARGET" -timeout="$PER_INPUT_TIMEOUT" -rss_limit_mb=4096 \
      -len_control=0 -max_len=2048 -print_final_stats=1 -artifact_prefix="$BUILD/fuzz-artifacts/$name-" "$work" "$corpus"; then
    status=1
  fi
done
exit $status
