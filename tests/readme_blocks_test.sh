#!/bin/sh
# SPDX-License-Identifier: MIT
# Every shell block of README.md, run as written. The table below finds each
# block by its first command and says who runs it and the little that must
# change for it to run unattended; a block the table does not know, a row
# that finds no block and a substitution that finds nothing in its block
# each fail the run, listed.
#   readme_blocks_test.sh make-test SOURCE BUILD [PARTS]
#     The blocks make test runs, in README order, in a scratch top of the
#     tree: links to SOURCE's files, build/ as BUILD and a copy of python/
#     (pip builds inside the folder it installs). PARTS (gst,python) names
#     the optional parts BUILD has; a block that needs one it lacks is
#     skipped with a note.
#   readme_blocks_test.sh ci
#     The blocks left to .ci/run (they need root, a fresh build or a long
#     one), in README order, at the top of this checkout, which they build.
set -eu

# The table's columns: the block's first command (its comment and a
# trailing "\" dropped), or "section: TITLE" for every block of that section
# | who runs it: make test, .ci/run or the test script that does | what it
# needs of the build (gst, python or -) | substitutions, "FROM => TO", ";;"
# between them, each replacing every FROM of the block (TO is run by the
# shell, so $SCRATCH in it is the run's scratch folder). A row ending in
# "\" goes on in the next line; lines of "#" say why.
#
# Scratch folders stand for the system's: $SCRATCH/usr/local for
# /usr/local, found by pkg-config and the loader as the system's is;
# $SCRATCH/home for $HOME; and apt-get's simulation for installing packages
# into the machine.
# shellcheck disable=SC2016 # the commands as the README writes them
TABLE='
# make test would run this test inside itself.
make demo | .ci/run | - | -
# readme_test.sh runs each and checks the files they write.
section: The zelmar command | tests/cli/readme_test.sh | - | -
export GST_PLUGIN_PATH=$PWD/build/gst/plugin | make test | gst | -
# readme_pipelines_test.sh makes the input.mp4 they read.
gst-launch-1.0 filesrc location=input.mp4 ! decodebin ! zelmarscale \
  | gst/tests/readme_pipelines_test.sh | - | -
# The Python block; make install with no PREFIX installs into /usr/local.
make install | make test | python | make install => make install PREFIX=$SCRATCH/usr/local
# A configure and build of the whole tree in build/, which in make test is
# the tree under test.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  | .ci/run | - | /usr/local => $SCRATCH/usr/local
# Against /usr/local as the block above leaves it; make-test runs install
# the build there in its stead.
cc app.c $(pkg-config --cflags --libs zelmar) | make test | - | -
make install PREFIX=$HOME/.local | make test | - | -
# Root for the packaging tools when missing, and a build of its own; the
# packages are resolved and not installed.
make deb | .ci/run | - | sudo apt install => apt-get install --simulate
# Cross builds, and a host under Wine.
make windows | .ci/run | - | -
# A cross build of its own, from nothing.
cmake -S . -B build-win64 -G Ninja -DZELMAR_TESTS=OFF \
  | .ci/run | - | build-win64 => $SCRATCH/build-win64
'

mode=${1:-}
case $mode in
  make-test)
    [ $# -ge 3 ] || { echo "usage: $0 make-test SOURCE BUILD [PARTS]" >&2; exit 2; }
    source=$(cd "$2" && pwd)
    build=$(cd "$3" && pwd)
    parts=${4:-}
    runner="make test"
    ;;
  ci)
    source=$(cd "$(dirname "$0")/.." && pwd)
    parts=gst,python
    runner=.ci/run
    ;;
  *)
    echo "usage: $0 make-test SOURCE BUILD [PARTS] | $0 ci" >&2
    exit 2
    ;;
esac
SCRATCH=$(mktemp -d)
export SCRATCH
trap 'rm -rf "$SCRATCH"' EXIT
mkdir "$SCRATCH/blocks"

# Each block to $SCRATCH/blocks/N.sh with its row's substitutions made, and
# a line "N <tab> who <tab> needs <tab> first command" for it in plan; what
# does not match goes to problems.
printf '%s\n' "$TABLE" >"$SCRATCH/table"
awk -v dir="$SCRATCH/blocks" -v problems="$SCRATCH/problems" '
  function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
  function first_command(text,   lines, n, i, line) {
    n = split(text, lines, "\n")
    for (i = 1; i <= n; i++) {
      line = lines[i]
      if (line ~ /^[ \t]*(#.*)?$/) continue
      sub(/[ \t]+#.*$/, "", line)
      sub(/\\$/, "", line)
      return trim(line)
    }
    return ""
  }
  # Every FROM of text replaced by TO, literally; how many in count.
  function replace(text, from, to,   out, at) {
    count = 0
    out = ""
    while ((at = index(text, from)) > 0) {
      out = out substr(text, 1, at - 1) to
      text = substr(text, at + length(from))
      count++
    }
    return out text
  }
  FNR == NR {
    if ($0 ~ /^[ \t]*(#.*)?$/) next
    if (sub(/[ \t]*\\$/, "")) { held = held $0 " "; next }
    line = held $0
    held = ""
    n = split(line, field, / +\| /)
    if (n < 4) { print "table row without four columns: " line >problems; next }
    key = field[1]
    for (i = 2; i <= n - 3; i++) key = key " | " field[i]
    key = trim(key)
    rows++
    row_key[rows] = key
    row_who[key] = trim(field[n - 2])
    row_needs[key] = trim(field[n - 1])
    row_subs[key] = trim(field[n])
    next
  }
  /^## / { section = substr($0, 4) }
  !inside && /^```(sh|bash|shell|console)?[ \t]*$/ { inside = 1; text = ""; next }
  !inside && /^```/ { other = 1; inside = 1; next }
  inside && /^```[ \t]*$/ {
    inside = 0
    if (other) { other = 0; next }
    blocks++
    command = first_command(text)
    key = command
    if (!(key in row_who)) key = "section: " section
    if (!(key in row_who)) {
      print "no row for the block of \"" section "\" that starts: " command >problems
      next
    }
    used[key] = 1
    if (row_subs[key] != "-") {
      n = split(row_subs[key], subs, / ;; /)
      for (i = 1; i <= n; i++) {
        split(subs[i], pair, / => /)
        text = replace(text, pair[1], pair[2])
        if (count == 0)
          print "substitution \"" subs[i] "\" finds nothing in the block of: " command >problems
      }
    }
    printf "%s", text >(dir "/" blocks ".sh")
    close(dir "/" blocks ".sh")
    printf "%d\t%s\t%s\t%s\n", blocks, row_who[key], row_needs[key], command
    next
  }
  inside && !other { text = text $0 "\n" }
  END {
    for (i = 1; i <= rows; i++)
      if (!(row_key[i] in used)) print "a row that finds no block: " row_key[i] >problems
  }
' "$SCRATCH/table" "$source/README.md" >"$SCRATCH/plan"
touch "$SCRATCH/problems"
if [ -s "$SCRATCH/problems" ]; then
  echo "FAIL: README.md and the table of $0 disagree:" >&2
  sed 's/^/  /' "$SCRATCH/problems" >&2
  exit 1
fi
while IFS="$(printf '\t')" read -r number who needs command; do
  case $who in
    "make test" | .ci/run) ;;
    *) [ -f "$source/$who" ] || { echo "FAIL: $command: no test $who" >&2; exit 1; } ;;
  esac
done <"$SCRATCH/plan"

FAILURES=0
fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# The scratch top of the tree make test's blocks run in, and the setting
# that stands for the system around them.
prepare_make_test() {
  top=$SCRATCH/top
  mkdir "$top" "$SCRATCH/home"
  for entry in "$source"/*; do
    case ${entry##*/} in build | python) ;; *) ln -s "$entry" "$top/${entry##*/}" ;; esac
  done
  ln -s "$build" "$top/build"
  cp -R "$source/python" "$top/python"
  rm -rf "$top/python/build" "$top/python/"*.egg-info
  # app.c is the README's C program, app/ a project of it around the
  # README's CMake lines.
  cp "$source/examples/scale_frames.c" "$top/app.c"
  mkdir "$top/app"
  cp "$source/examples/scale_frames.c" "$top/app/app.c"
  {
    printf 'cmake_minimum_required(VERSION 3.20)\nproject(app C)\nadd_executable(app app.c)\n'
    awk '/^## /{section = ($0 == "## Building and installing")}
         section && /^```cmake$/{block = 1; next} block && /^```$/{exit} block' "$source/README.md"
  } >"$top/app/CMakeLists.txt"
  # The library under /usr/local, as the first block of Building and
  # installing leaves it (that block is .ci/run's), found by pkg-config as
  # it searches /usr/local.
  cmake --install "$build" --prefix "$SCRATCH/usr/local" >/dev/null
  export HOME="$SCRATCH/home"
  export PKG_CONFIG_PATH="$SCRATCH/usr/local/lib/pkgconfig"
  export PIP_DISABLE_PIP_VERSION_CHECK=1
  # The blocks are typed into a shell of their own, not run by this make.
  unset MAKEFLAGS MFLAGS MAKELEVEL
  unset XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME LD_LIBRARY_PATH PYTHONPATH
  unset GST_PLUGIN_PATH GST_PLUGIN_PATH_1_0 GST_REGISTRY GST_REGISTRY_1_0
}

# uses_module DIR PYTHON...: PYTHON imports zelmar from DIR and runs the
# README's Python example with it.
uses_module() {
  dir=$1
  shift
  (cd "$SCRATCH" &&
    "$@" -c "import sys, zelmar; sys.exit(not zelmar.__file__.startswith('$dir/'))" &&
    "$@" "$source/examples/python/quick_start.py")
}

# What a block promises beyond its own exit status, checked once it has run.
check_block() {
  # shellcheck disable=SC2016 # the commands as the README writes them
  case $1 in
    "make install") # the Python block
      "$SCRATCH/usr/local/bin/zelmar" --version >/dev/null ||
        fail "the installed command does not run"
      # PYTHONPATH stands for the entry of /usr/local in Debian's sys.path.
      site=$SCRATCH/usr/local/lib/python$(/usr/bin/python3 -c \
        'import sys; print("%d.%d" % sys.version_info[:2])')/dist-packages
      uses_module "$site" env PYTHONPATH="$site" /usr/bin/python3 ||
        fail "the module make install put in $site"
      uses_module "$top/venv" "$top/venv/bin/python" ||
        fail "the module pip installed into the venv"
      ;;
    'cc app.c $(pkg-config --cflags --libs zelmar)')
      # The loader's path stands for sudo ldconfig.
      (cd "$top" && LD_LIBRARY_PATH="$SCRATCH/usr/local/lib" ./a.out) ||
        fail "app.c built against /usr/local does not run"
      ;;
    'make install PREFIX=$HOME/.local')
      (cd "$top" && ./a.out) || fail "app.c built with the run path does not run"
      (cd "$top" && app/build/app) || fail "the CMake project against \$HOME/.local does not run"
      ;;
    "cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release")
      "$SCRATCH/usr/local/bin/zelmar" --version || fail "the installed command does not run"
      ;;
    "cmake -S . -B build-win64 -G Ninja -DZELMAR_TESTS=OFF")
      [ -f "$SCRATCH/build-win64/zelmar.dll" ] || fail "no build-win64/zelmar.dll"
      ;;
  esac
}

if [ "$mode" = make-test ]; then prepare_make_test; else top=$source; fi
while IFS="$(printf '\t')" read -r number who needs command; do
  if [ "$who" != "$runner" ]; then
    echo "left to $who: $command"
    continue
  fi
  if [ "$needs" != - ]; then
    case ",$parts," in
      *",$needs,"*) ;;
      *)
        echo "note: the build has no $needs part; skipping: $command"
        continue
        ;;
    esac
  fi
  echo "running: $command"
  if [ "$mode" = ci ]; then
    (cd "$top" && sh -e "$SCRATCH/blocks/$number.sh") </dev/null || {
      echo "FAIL: README block failed: $(cat "$SCRATCH/blocks/$number.sh")" >&2
      exit 1
    }
  elif ! (cd "$top" && sh -e "$SCRATCH/blocks/$number.sh") </dev/null >"$SCRATCH/out" 2>&1; then
    fail "README block failed: $(cat "$SCRATCH/blocks/$number.sh"): $(cat "$SCRATCH/out")"
    continue
  fi
  check_block "$command"
done <"$SCRATCH/plan"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
