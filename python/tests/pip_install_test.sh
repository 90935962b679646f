#!/bin/sh
# SPDX-License-Identifier: MIT
# pip install ./python as the README gives it, into a scratch venv that sees
# Debian's packages, from a copy of the sources the build needs (so that
# pip's build folders stay out of the source tree); then the installed
# package's frame tests, against the libzelmar.so.0 it carries.
set -eu
python=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/clone"
cp -R "$source/CMakeLists.txt" "$source/cmake" "$source/include" "$source/src" "$source/python" \
  "$scratch/clone/"
rm -rf "$scratch/clone/python/build" "$scratch/clone/python/"*.egg-info
"$python" -m venv --system-site-packages "$scratch/venv"
cd "$scratch/clone"
PIP_DISABLE_PIP_VERSION_CHECK=1 "$scratch/venv/bin/pip" install ./python --no-build-isolation \
  --no-index --no-cache-dir --quiet
cd "$scratch"
"$scratch/venv/bin/python" -c "import zelmar, sys; sys.exit(not zelmar.__file__.startswith('$scratch/venv/'))"
PYTHONDONTWRITEBYTECODE=1 "$scratch/venv/bin/python" -m pytest -q -p no:cacheprovider \
  "$source/python/tests/test_frames.py"
