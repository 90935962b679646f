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
# libwebp, libtiff and giflib for the zelmar command's other formats
{ pkg-config --exists libwebp libwebpmux libwebpdemux 2>/dev/null || [ -f /usr/include/webp/mux.h ]; } || need="$need libwebp-dev"
{ pkg-config --exists libtiff-4 2>/dev/null || [ -f /usr/include/x86_64-linux-gnu/tiffio.h ] || [ -f /usr/include/tiffio.h ]; } || need="$need libtiff-dev"
[ -f /usr/include/gif_lib.h ] || need="$need libgif-dev"
[ -n "$need" ] || exit 0
echo "installing:$need"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
