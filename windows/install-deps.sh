#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages the Windows build and its Wine test need, only
# when something is missing, so a machine that has them pays nothing.
#   install-deps.sh build   the MinGW-w64 cross compilers for both targets
#   install-deps.sh wine    those and 64-bit Wine
# 32-bit Wine needs the i386 architecture added to dpkg, too heavy a change
# to make behind a developer's back: it is installed only when
# ZELMAR_WINE32=1 asks for it (CI does, so that the 32-bit host runs there).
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
wine32=""
if [ "$what" = wine ] && [ "${ZELMAR_WINE32:-0}" = 1 ] && ! dpkg -s wine32 >/dev/null 2>&1; then
  wine32="wine32:i386"
fi
[ -n "$need$wine32" ] || exit 0
echo "installing:$need $wine32"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -n "$wine32" ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
[ -z "$need" ] ||
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need
# Without 32-bit Wine the 32-bit host is skipped with a message, so a mirror
# that lacks the i386 packages costs that host, not the whole run.
[ -z "$wine32" ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $wine32 ||
  echo "wine32 could not be installed: the 32-bit host will be skipped"
