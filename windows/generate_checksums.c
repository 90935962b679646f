/* SPDX-License-Identifier: MIT */
/*
 * Writes the reference lines for the Windows host: every frame of
 * frame_cases.h made by the Linux shared library, one checksum per frame.
 *   generate_checksums OUTPUT
 */
#include <zelmar/zelmar.h>

#include "frame_cases.h"

static void writeLine(void *sink, const char *line) { fprintf((FILE *)sink, "%s\n", line); }

int main(int argc, char **argv) {
  FrontEnd api = {zelmarStart, zelmarResize, zelmarStop};
  FILE *out;
  int failed;
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  out = fopen(argv[1], "w");
  if (!out) {
    perror(argv[1]);
    return 1;
  }
  failed = runFrameCases(&api, writeLine, out);
  if (fclose(out) != 0) failed = 1;
  if (failed) fprintf(stderr, "%s: could not write every frame\n", argv[0]);
  return failed;
}
