# SPDX-License-Identifier: MIT
# Shared by the zelmar command's test scripts: sourced with the zelmar
# binary, the cli_check helper and the source tree as $1, $2, $3.
set -u
ZELMAR=$1
CHECK=$2
SOURCE=$3
SAMPLE=$SOURCE/tools/zelmar/sample/testcard.png
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0

fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# ok DESCRIPTION COMMAND...: the command must succeed.
ok() {
  what=$1
  shift
  if ! "$@"; then fail "$what"; fi
}

# run_zelmar ARGS...: runs the command; sets STATUS, OUT (stdout) and ERR (stderr).
run_zelmar() {
  "$ZELMAR" "$@" >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  OUT=$(cat "$WORK/stdout")
  ERR=$(cat "$WORK/stderr")
}

# expect_status WHAT STATUS: the last run ended with STATUS.
expect_status() {
  [ "$STATUS" -eq "$2" ] || fail "$1: exit status $STATUS, expected $2 (stderr: $ERR)"
}

# expect_one_line_naming WHAT TEXT: stderr is exactly one line and contains TEXT.
expect_one_line_naming() {
  lines=$(wc -l <"$WORK/stderr")
  [ "$lines" -eq 1 ] || fail "$1: $lines lines on stderr, expected one: $ERR"
  case $ERR in
    *"$2"*) ;;
    *) fail "$1: message does not name '$2': $ERR" ;;
  esac
}

# put_le FILE OFFSET BYTES VALUE: overwrites BYTES bytes of FILE at OFFSET
# with VALUE, least significant byte first, as bitmap headers store it.
put_le() {
  i=0
  escapes=""
  while [ "$i" -lt "$3" ]; do
    escapes="$escapes\\$(printf '%03o' $((($4 >> (8 * i)) & 255)))"
    i=$((i + 1))
  done
  # shellcheck disable=SC2059 # the format is the octal escapes just made
  printf "$escapes" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
