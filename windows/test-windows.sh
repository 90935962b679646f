#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks zelmar.dll for 32- and 64-bit Windows: the export and import tables
# of both DLLs, then a host program that loads the DLL and compares every
# frame with checksums the Linux library writes now, run under Wine.
#   test-windows.sh LINUX_BUILD WIN32_BUILD WIN64_BUILD
# The builds must exist (make test-windows makes them). The 32-bit host runs
# only where 32-bit Wine (wine32) is installed (ZELMAR_WINE32=1 lets
# install-deps.sh install it, as CI does).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "$1" && pwd)
win32=$(cd "$2" && pwd)
win64=$(cd "$3" && pwd)

sh "$root/windows/install-deps.sh" wine

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmar-wine.XXXXXX")
export WINEPREFIX="$work/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The names the Linux library exports; the DLL must export exactly these.
sort "$root/tests/expected_exports.txt" | sed '/^$/d' >"$work/want-exports"

checkTables() {  # triple dll
  objdump="$1-objdump"
  "$objdump" -p "$2" >"$work/pe.txt"
  # The names of the export table, as a host's GetProcAddress sees them.
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$work/pe.txt" |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort >"$work/exports"
  echo "$2 exports: $(tr '\n' ' ' <"$work/exports")"
  if ! cmp -s "$work/exports" "$work/want-exports"; then
    fail "$2: exports differ from tests/expected_exports.txt"
    diff "$work/want-exports" "$work/exports" || true
  fi
  if grep -q '^_\|@' "$work/exports"; then fail "$2: decorated export names"; fi
  # Only DLLs every Windows has: the C and C++ runtimes are linked in.
  sed -n 's/^[[:space:]]*DLL Name: //p' "$work/pe.txt" >"$work/imports"
  echo "$2 imports: $(tr '\n' ' ' <"$work/imports")"
  if grep -viq '^\(kernel32\|msvcrt\|ntdll\|api-ms-win-[a-z0-9-]*\)\.dll$' "$work/imports"; then
    fail "$2: imports a DLL that is not part of Windows:"
    grep -vi '^\(kernel32\|msvcrt\|ntdll\|api-ms-win-[a-z0-9-]*\)\.dll$' "$work/imports"
  fi
}
checkTables i686-w64-mingw32 "$win32/zelmar.dll"
checkTables x86_64-w64-mingw32 "$win64/zelmar.dll"

# The 32-bit SSE2 objects are built with -msse2 while the rest of the DLL
# runs on any x86. An inline function or template emitted there (a COMDAT
# section) may be the copy the linker keeps for portable code too, and would
# then use SSE2 on a processor without it.
for obj in "$win32"/CMakeFiles/zelmar_objects.dir/src/kernels/x86/*.obj; do
  if i686-w64-mingw32-objdump -h "$obj" | grep -q '\.text\$'; then
    fail "$obj: SSE2 object emits shared inline code:"
    i686-w64-mingw32-objdump -h "$obj" | grep '\.text\$'
  fi
done

# The reference: the same frames through the Linux shared library.
cc -std=c99 -O2 -Wall -Wextra -I"$root/include" "$root/windows/generate_checksums.c" \
  -L"$linux" -lzelmar -Wl,-rpath,"$linux" -o "$work/generate_checksums"
"$work/generate_checksums" "$work/expected.txt"

runHost() {  # triple build-dir label
  host="$2/zelmar_host.exe"
  "$1-gcc" -std=c99 -O2 -Wall -Wextra -static -o "$host" "$root/windows/host.c"
  mkdir -p "$work/$3" && cp "$2/zelmar.dll" "$work/$3/zelmar.dll"
  echo "== $3 host under Wine"
  if (cd "$work" && wine "$host" "$3\\zelmar.dll" expected.txt); then :; else
    fail "$3 host"
  fi
}

# Make the prefix first, apart from the host's output; its messages only
# matter when it fails.
if ! wineboot --init >"$work/wineboot.log" 2>&1; then
  cat "$work/wineboot.log"
  fail "wineboot could not make a Wine prefix"
fi
runHost x86_64-w64-mingw32 "$win64" win64
if [ -x /usr/lib/wine/wine ] && dpkg -s wine32 >/dev/null 2>&1; then
  runHost i686-w64-mingw32 "$win32" win32
else
  echo "SKIPPED: 32-bit host (wine32 is not installed; the 32-bit DLL was built and its tables checked)"
fi

if [ "$failures" -ne 0 ]; then
  echo "test-windows: $failures check(s) failed"
  exit 1
fi
echo "test-windows: all checks passed"
