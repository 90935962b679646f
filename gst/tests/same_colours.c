/* SPDX-License-Identifier: MIT */
/* same_colours EXPECTED ACTUAL WIDTH HEIGHT: two files of raw 4-byte-pixel
 * frames have the same size and the same three colour bytes in every
 * pixel, and every fourth byte of ACTUAL is 0xFF (videotestsrc's padding,
 * which the element filters like the colours; zelmar stream leaves that
 * byte as the library's original functions do).
 * Exits 0 when so; otherwise says where they first differ. */
#include <stdio.h>
#include <stdlib.h>

static unsigned char *slurp(const char *path, long *size) {
  FILE *f = fopen(path, "rb");
  unsigned char *data = NULL;
  if (f && fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
    data = malloc((size_t)*size + 1);
    if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
      free(data);
      data = NULL;
    }
  }
  if (f) fclose(f);
  if (!data) fprintf(stderr, "same_colours: cannot read %s\n", path);
  return data;
}

int main(int argc, char **argv) {
  long expectedSize = 0, actualSize = 0, pixel, frameBytes;
  unsigned char *expected, *actual;
  int status = 0;
  if (argc != 5) {
    fprintf(stderr, "usage: same_colours EXPECTED ACTUAL WIDTH HEIGHT\n");
    return 2;
  }
  frameBytes = atol(argv[3]) * atol(argv[4]) * 4;
  expected = slurp(argv[1], &expectedSize);
  actual = slurp(argv[2], &actualSize);
  if (!expected || !actual || frameBytes <= 0) return 1;
  if (expectedSize != actualSize || expectedSize == 0 || expectedSize % frameBytes != 0) {
    fprintf(stderr, "same_colours: %ld bytes against %ld (frames of %ld)\n", expectedSize,
            actualSize, frameBytes);
    return 1;
  }
  for (pixel = 0; pixel < actualSize / 4 && status == 0; ++pixel) {
    const unsigned char *e = expected + pixel * 4, *a = actual + pixel * 4;
    if (e[0] != a[0] || e[1] != a[1] || e[2] != a[2] || a[3] != 0xFF) {
      const long inFrame = pixel % (frameBytes / 4), width = atol(argv[3]);
      fprintf(stderr,
              "same_colours: frame %ld pixel (%ld, %ld): expected %02x %02x %02x, got %02x %02x "
              "%02x %02x\n",
              pixel / (frameBytes / 4), inFrame % width, inFrame / width, e[0], e[1], e[2], a[0],
              a[1], a[2], a[3]);
      status = 1;
    }
  }
  free(expected);
  free(actual);
  return status;
}
