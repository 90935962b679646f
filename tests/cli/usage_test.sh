#!/bin/sh
# SPDX-License-Identifier: MIT
# Help, version and the exit statuses of command-line mistakes.
. "$(dirname "$0")/common.sh"

for args in "--help" "-h" "help" "resize --help" "stream --help" "help resize" "help stream" "resize -h"; do
  # shellcheck disable=SC2086
  run_zelmar $args
  expect_status "zelmar $args" 0
  case $OUT in
    Usage:*) ;;
    *) fail "zelmar $args: no usage text on stdout" ;;
  esac
  [ -z "$ERR" ] || fail "zelmar $args: wrote to stderr: $ERR"
done
run_zelmar resize --help
case $OUT in *nearest*bilinear*fixed-cubic*linear*cubic*) ;; *) fail "resize --help lists no filters" ;; esac
case $OUT in *alpha*) ;; *) fail "resize --help does not say what happens to alpha" ;; esac
case $OUT in *32767*) ;; *) fail "resize --help does not give the size limit" ;; esac
for command in resize stream; do
  run_zelmar $command --help
  case $OUT in *--geometry*centred*engine*) ;; *) fail "$command --help does not give the geometries" ;; esac
done

for command in resize stream; do
  run_zelmar $command --help
  case $OUT in *--threads*) ;; *) fail "$command --help does not give --threads" ;; esac
  case $OUT in *"Exit status"*"3 when the library"*) ;; *) fail "$command --help does not give exit status 3" ;; esac
  case $OUT in *"--size WIDTHx "*"xHEIGHT"*"N%"*|*"WIDTHx or xHEIGHT"*"N%"*) ;; *) fail "$command --help does not give the size forms" ;; esac
done
run_zelmar stream --help
case $OUT in *"-pix_fmt yuv420p"*) ;; *) fail "stream --help: the example encodes without -pix_fmt yuv420p" ;; esac
for pixfmt in bgr0 bgra rgb0 rgba bgr24 rgb24 gray yuv420p yuv422p yuv444p nv12 nv21 yuyv422 \
    uyvy422; do
  case $OUT in *" $pixfmt"[\ ,]*|*" $pixfmt
"*) ;; *) fail "stream --help does not list $pixfmt" ;; esac
done
case $OUT in *--dry-run*) ;; *) fail "stream --help does not give --dry-run" ;; esac
run_zelmar resize --help
case $OUT in *--output-dir*--format*--no-clobber*) ;; *) fail "resize --help lacks the batch options" ;; esac

run_zelmar --version
expect_status "--version" 0
case $OUT in "zelmar "[0-9]*.[0-9]*) ;; *) fail "--version printed '$OUT'" ;; esac

# Each mistake: exit status 2, one line on stderr naming what was wrong.
while IFS='|' read -r args token; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  run_zelmar $args
  expect_status "zelmar $args" 2
  expect_one_line_naming "zelmar $args" "$token"
  [ -z "$OUT" ] || fail "zelmar $args: wrote to stdout"
done <<'CASES'
|no command
frobnicate|frobnicate
--frobnicate|--frobnicate
help frobnicate|frobnicate
resize|INPUT
resize a.png|INPUT
resize a.png b.png c.png --size 64x64|c.png
resize a.png b.png|--size
resize a.png b.png --size|--size
resize a.png b.png --size 64x64 --colour 000000|--colour
resize a.png b.png --size 64x64 --help=yes|--help=yes
stream|--from
stream --from 64x64|--to
stream --from 64x64 --to 32x32 extra|extra
stream --from 64x64 --to 32x32 --progress=yes|--progress
stream --from 64x64 --to 32x32 --pix-fmt p010le|--pix-fmt 'p010le'
stream --from 64x64 --to 32x32 --progress --quiet|--quiet
stream --from 64x64 --to 32x32 --fit 32x32|--fit
stream --from 64x64 --to 32x32 --threads 100|--threads '100'
CASES
finish
