#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the Debian packages in DIR: lintian finds no error, and unpacked
# into a scratch root each does its job there: the command runs, GStreamer
# finds the element, Python imports the module, and a C program builds
# with pkg-config and runs.
set -eu
dir=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
for package in libzelmar0 libzelmar-dev zelmar-tools gstreamer1.0-zelmar python3-zelmar; do
  ls "$dir"/${package}_*.deb >/dev/null
done
lintian --fail-on error "$dir"/*.changes

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for deb in "$dir"/*.deb; do dpkg-deb -x "$deb" "$root"; done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib="$root/usr/lib/$multiarch"
export LD_LIBRARY_PATH="$lib"

version=$("$root/usr/bin/zelmar" --version)
echo "$version"
GST_PLUGIN_PATH="$lib/gstreamer-1.0" GST_REGISTRY="$root/registry.bin" \
  gst-inspect-1.0 zelmarscale | grep -q "MIT"
python=$(PYTHONPATH="$root/usr/lib/python3/dist-packages" \
  python3 -c 'import zelmar; print(zelmar.__version__)')
cc -o "$root/client" "$source/tests/c_client.c" \
  $(PKG_CONFIG_PATH="$lib/pkgconfig" pkg-config --cflags --libs zelmar)
"$root/client"
[ "$version" = "zelmar $python" ] || { echo "command $version, module $python" >&2; exit 1; }
echo "packages: ok"
