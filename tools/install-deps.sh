#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build needs when any is missing.
set -e
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
# abidw and abidiff for the check of the library's ABI
command -v abidiff >/dev/null 2>&1 || need="$need abigail-tools"
# libpng and libjpeg(-turbo) for the zelmar command
{ pkg-config --exists libpng 2>/dev/null || [ -f /usr/include/png.h ]; } || need="$need libpng-dev"
{ pkg-config --exists libjpeg 2>/dev/null || [ -f /usr/include/jpeglib.h ]; } || need="$need libjpeg-dev"
# libwebp, libtiff and giflib for the zelmar command's other formats
{ pkg-config --exists libwebp libwebpmux libwebpdemux 2>/dev/null || [ -f /usr/include/webp/mux.h ]; } || need="$need libwebp-dev"
{ pkg-config --exists libtiff-4 2>/dev/null || [ -f /usr/include/x86_64-linux-gnu/tiffio.h ] || [ -f /usr/include/tiffio.h ]; } || need="$need libtiff-dev"
[ -f /usr/include/gif_lib.h ] || need="$need libgif-dev"
# GStreamer for the zelmarscale plugin, its tools and the plugins its tests use
{ pkg-config --exists gstreamer-1.0 2>/dev/null && pkg-config --exists gstreamer-check-1.0 2>/dev/null; } ||
  need="$need libgstreamer1.0-dev"
pkg-config --exists gstreamer-video-1.0 2>/dev/null || need="$need libgstreamer-plugins-base1.0-dev"
command -v gst-launch-1.0 >/dev/null 2>&1 || need="$need gstreamer1.0-tools"
gst_plugins=$(pkg-config --variable=pluginsdir gstreamer-1.0 2>/dev/null || echo /usr/lib/gstreamer-1.0)
[ -f "$gst_plugins/libgstvideotestsrc.so" ] || need="$need gstreamer1.0-plugins-base"
[ -f "$gst_plugins/libgstmatroska.so" ] || need="$need gstreamer1.0-plugins-good"
# x264enc for the H.264 files of the pipeline tests and bench-gst, and
# libav's H.264 decoder for decodebin to read them back
[ -f "$gst_plugins/libgstx264.so" ] || need="$need gstreamer1.0-plugins-ugly"
[ -f "$gst_plugins/libgstlibav.so" ] || need="$need gstreamer1.0-libav"
# ffmpeg and ffprobe for the zelmar stream pipeline tests
command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1 || need="$need ffmpeg"
# The Python module (python/) for Debian's interpreter: headers, pybind11 and
# numpy to build it; PIL, Dask, OpenCV and pytest for its tests and example;
# setuptools, wheel, pip and venv for `pip install ./python`
for package in python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pil \
    python3-dask python3-distributed python3-opencv python3-pytest python3-setuptools \
    python3-wheel python3-pip python3-venv; do
  dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q "ok installed" || need="$need $package"
done
[ -n "$need" ] || exit 0
echo "installing:$need"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
