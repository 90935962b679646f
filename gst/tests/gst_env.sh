# SPDX-License-Identifier: MIT
# Sourced by the pipeline tests with the plugin folder as $1 and a folder of
# the build as $2: GStreamer finds the built plugin beside the system ones,
# with a registry of the tests' own, and a scratch folder is made.
set -u
PLUGIN_DIR=$1
export GST_PLUGIN_PATH="$PLUGIN_DIR"
export GST_REGISTRY="$2/launch-registry.bin"
unset GST_PLUGIN_PATH_1_0 GST_PLUGIN_SYSTEM_PATH GST_PLUGIN_SYSTEM_PATH_1_0
export GST_DEBUG_NO_COLOR=1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0

fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# launch NAME ELEMENTS...: runs gst-launch-1.0 quietly; fails NAME when it
# exits non-zero or prints a GLib warning or critical.
launch() {
  name=$1
  shift
  if ! gst-launch-1.0 -q "$@" >"$WORK/launch.out" 2>"$WORK/launch.err"; then
    fail "$name: gst-launch-1.0 failed: $(cat "$WORK/launch.err" "$WORK/launch.out")"
    return 1
  fi
  if grep -q -E "CRITICAL|WARNING" "$WORK/launch.err"; then
    fail "$name: warnings: $(cat "$WORK/launch.err")"
    return 1
  fi
}

finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
