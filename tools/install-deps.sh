#!/bin/sh
# Installs the Debian packages the build needs when any is missing.
set -e
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
# libpng and libjpeg(-turbo) for the zelmar command
{ pkg-config --exists libpng 2>/dev/null || [ -f /usr/include/png.h ]; } || need="$need libpng-dev"
{ pkg-config --exists libjpeg 2>/dev/null || [ -f /usr/include/jpeglib.h ]; } || need="$need libjpeg-dev"
# GStreamer for the zelmarscale plugin, its tools and the plugins its tests use
{ pkg-config --exists gstreamer-1.0 2>/dev/null && pkg-config --exists gstreamer-check-1.0 2>/dev/null; } ||
  need="$need libgstreamer1.0-dev"
pkg-config --exists gstreamer-video-1.0 2>/dev/null || need="$need libgstreamer-plugins-base1.0-dev"
command -v gst-launch-1.0 >/dev/null 2>&1 || need="$need gstreamer1.0-tools"
gst_plugins=$(pkg-config --variable=pluginsdir gstreamer-1.0 2>/dev/null || echo /usr/lib/gstreamer-1.0)
[ -f "$gst_plugins/libgstvideotestsrc.so" ] || need="$need gstreamer1.0-plugins-base"
[ -f "$gst_plugins/libgstmatroska.so" ] || need="$need gstreamer1.0-plugins-good"
# ffmpeg and ffprobe for the zelmar stream pipeline tests
command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1 || need="$need ffmpeg"
[ -n "$need" ] || exit 0
echo "installing:$need"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
