#!/bin/sh
# SPDX-License-Identifier: MIT
# Installing puts the plugin under the prefix's lib/gstreamer-1.0, where
# GStreamer loads it (through GST_PLUGIN_PATH for a prefix of one's own)
# with the installed library found beside it, no loader path needed.
# Arguments: plugin folder, build folder, the top build folder.
. "$(dirname "$0")/gst_env.sh"
cmake --install "$3" --prefix "$WORK/prefix" >/dev/null || fail "cmake --install"
plugin=$(find "$WORK/prefix" -name libgstzelmar.so)
case $plugin in
  "$WORK"/prefix/lib*/gstreamer-1.0/libgstzelmar.so) ;;
  *) fail "installed plugin at '$plugin'" ;;
esac
export GST_PLUGIN_PATH="${plugin%/*}"
export GST_REGISTRY="$WORK/registry.bin"
unset LD_LIBRARY_PATH
gst-inspect-1.0 zelmarscale 2>&1 | grep -q "Filename *$plugin" ||
  fail "gst-inspect-1.0 does not find the installed plugin"
launch "installed plugin" videotestsrc num-buffers=3 ! video/x-raw,format=BGRA,width=64,height=48 \
  ! zelmarscale ! video/x-raw,width=128,height=96 ! fakesink
finish
