/* A plain C host of the exported functions: start, a few frames, stop,
 * restart. Exits 0 when every frame is made and written as expected. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zelmar/zelmar.h>

static int scaleFlat(int32_t dw, int32_t dh, int32_t sw, int32_t sh, uint32_t value) {
  uint32_t *src = malloc((size_t)sw * sh * 4);
  uint32_t *dst = malloc((size_t)dw * dh * 4);
  int ok = src && dst;
  if (ok) {
    for (int32_t i = 0; i < sw * sh; ++i) src[i] = value;
    memset(dst, 0xAB, (size_t)dw * dh * 4);
    zelmarStart(dw, dh, sw, sh);
    ok = zelmarResize(src, dst) == ZELMAR_RESIZE_OK;
    /* A flat field stays flat in the packed path (inside the edges at least). */
    ok = ok && (dst[(dh / 2) * dw + dw / 2] & 0xFFFFFFu) == (value & 0xFFFFFFu);
    zelmarStop();
    ok = ok && zelmarResize(src, dst) == ZELMAR_RESIZE_NOT_READY;
  }
  free(src);
  free(dst);
  return ok;
}

int main(void) {
  int ok = scaleFlat(640, 480, 320, 240, 0x00406080u) && scaleFlat(320, 240, 640, 480, 0x00C0A020u);
  puts(ok ? "c client: ok" : "c client: FAILED");
  return ok ? 0 : 1;
}
