#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages the Windows build and its Wine test need, only
# when something is missing, so a machine that has them pays nothing.
#   install-deps.sh build   the MinGW-w64 cross compilers for both targets
#   install-deps.sh wine    those and 64-bit Wine
# 32-bit Wine is never installed here: it needs the i386 architecture added
# to dpkg, which is too heavy a change to make behind a developer's back.
set -e
what=${1:-build}
need=""
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need="$need g++-mingw-w64-i686"
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || need="$need g++-mingw-w64-x86-64"
command -v x86_64-w64-mingw32-objdump >/dev/null 2>&1 || need="$need binutils-mingw-w64-x86-64"
command -v i686-w64-mingw32-objdump >/dev/null 2>&1 || need="$need binutils-mingw-w64-i686"
if [ "$what" = wine ]; then
  # wine64 ships the loader; the wine package brings the wine/wineserver commands.
  { command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ]; } || need="$need wine64"
  command -v wine >/dev/null 2>&1 || need="$need wine"
fi
[ -n "$need" ] || exit 0
echo "installing:$need"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need
