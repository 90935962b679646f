#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian packages from the committed tree into OUT (the source
# tree's files as git has them, so that nothing of a build folder goes in).
set -eu
source=$(cd "$(dirname "$0")/../.." && pwd)
out=$1
rm -rf "$out"
mkdir -p "$out/zelmar"
(cd "$source" && git ls-files -z | xargs -0 tar -cf - ) | tar -xf - -C "$out/zelmar"
cd "$out/zelmar"
dpkg-buildpackage -us -uc -b -j"$(nproc)"
ls "$out"/*.deb
