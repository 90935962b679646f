#!/bin/sh
# SPDX-License-Identifier: MIT
# Compares the ABI of the built library (its exported functions and the
# public types they reach, read from its debug information) with the one
# kept in tests/abi/libzelmar.abi. New functions pass; any other change,
# such as a field of an exported structure moved, resized or removed,
# fails. A change made on purpose is recorded with `make abi-update`.
set -eu
library=$1
source=$2
current=$(mktemp)
trap 'rm -f "$current"' EXIT
abidw --headers-dir "$source/include/zelmar" --drop-private-types --no-show-locs \
  --no-corpus-path "$library" > "$current"
if ! abidiff --no-added-syms --suppressions "$source/tests/abi/zelmar.abignore" \
    "$source/tests/abi/libzelmar.abi" "$current"; then
  echo "the library's ABI differs from tests/abi/libzelmar.abi;" \
       "if the change is meant, run make abi-update and say so in CHANGELOG.md" >&2
  exit 1
fi
