#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the built library into a scratch prefix, then builds and runs the
# C client against it twice: through pkg-config and through find_package.
set -eu
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
libdir=$(find "$scratch/prefix" -name 'libzelmar.so*' -type f | head -n 1 | xargs dirname)

PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --exists zelmar
cc -o "$scratch/pc_client" "$source/tests/c_client.c" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs zelmar)
LD_LIBRARY_PATH="$libdir" "$scratch/pc_client"

# Statically, as hosts that ship one executable link it.
cc -static -o "$scratch/static_client" "$source/tests/c_client.c" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --static --cflags --libs zelmar)
"$scratch/static_client"

cmake -S "$source/tests/install_consumer" -B "$scratch/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
LD_LIBRARY_PATH="$libdir" "$scratch/consumer/consumer"
# The static library through the CMake package: nothing to find at run time.
env -u LD_LIBRARY_PATH "$scratch/consumer/static_consumer"
