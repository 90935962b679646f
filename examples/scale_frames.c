/* SPDX-License-Identifier: MIT */
/* Scale a few 640x360 frames to 1280x720 with the reentrant C API. */
#include <stdio.h>
#include <stdlib.h>
#include <zelmar/zelmar.h>

int main(void) {
  const int32_t sw = 640, sh = 360, dw = 1280, dh = 720;
  uint32_t *src = calloc((size_t)sw * sh, 4);
  uint32_t *dst = calloc((size_t)dw * dh, 4);
  if (!src || !dst) return 1;

  ZelmarOptions options;
  zelmarInitOptions(&options);          /* cubic, no letterbox */
  options.filter = ZELMAR_FILTER_CUBIC;

  ZelmarScaler *scaler = NULL;
  ZelmarError e = zelmarCreate(dw, dh, sw, sh, &options, &scaler);
  if (e != ZELMAR_OK) {
    fprintf(stderr, "zelmarCreate: %s\n", zelmarDescribeError(e));
    return 1;
  }
  for (int frame = 0; frame < 3 && e == ZELMAR_OK; ++frame) {
    src[frame] = 0x00FF0000u;           /* ... decode a frame into src ... */
    e = zelmarScale(scaler, src, sw * 4, dst, dw * 4);   /* strides in bytes */
  }
  if (e != ZELMAR_OK) fprintf(stderr, "zelmarScale: %s\n", zelmarDescribeError(e));
  zelmarDestroy(scaler);
  free(src);
  free(dst);
  return e == ZELMAR_OK ? 0 : 1;
}
