#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes the zelmar(1) man page from the command's own help texts, so that
# the page says what --help says: the overview from `zelmar --help`, then
# each command's `zelmar COMMAND --help` as it stands.
set -eu
zelmar=$1
out=$2
version=$("$zelmar" --version | sed 's/^zelmar //')
escape() { sed -e 's/\\/\\e/g' -e 's/^\./\\\&./' -e "s/^'/\\\\\\&'/" -e 's/-/\\-/g'; }
{
  # printf, not echo: some shells' echo reads backslashes.
  printf '%s\n' ".TH ZELMAR 1 \"\" \"zelmar $version\" \"User Commands\"" ".SH NAME" \
    'zelmar \- scale pictures and raw video frames' ".SH SYNOPSIS" ".B zelmar" ".I COMMAND" \
    '[\fIARGUMENT\fR]...' 
  echo ".SH DESCRIPTION"
  echo ".nf"
  "$zelmar" --help | escape
  echo ".fi"
  for command in $("$zelmar" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p'); do
    [ "$command" = help ] && continue
    echo ".SH \"ZELMAR $(echo "$command" | tr a-z A-Z)\""
    echo ".nf"
    "$zelmar" "$command" --help | escape
    echo ".fi"
  done
  echo ".SH SEE ALSO"
  echo "The README of the zelmar sources, and zelmar.h for the library."
} > "$out"
