/* SPDX-License-Identifier: MIT */
/* A plain C99 host of the public header: the exported functions (start, a
 * few frames, stop, restart) and the reentrant API with the options of this
 * release, set up through the zelmarInitOptions macro, and the first
 * release's zelmarInitOptions called by its own name. Exits 0 when every
 * frame is made and written as expected. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zelmar/zelmar.h>

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    printf("c client: %s\n", what);
    ++failures;
  }
}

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

enum { SW = 32, SH = 24, DW = 65, DH = 48 };

/* One frame of a flat source through a scaler of these options into dst;
 * returns the create code. */
static ZelmarError scaleWith(const ZelmarOptions *options, uint32_t value, uint32_t *dst) {
  static uint32_t src[SW * SH];
  for (int i = 0; i < SW * SH; ++i) src[i] = value;
  for (int i = 0; i < DW * DH; ++i) dst[i] = 0xC0FFEE11u;
  ZelmarScaler *scaler = NULL;
  const ZelmarError e = zelmarCreate(DW, DH, SW, SH, options, &scaler);
  if (e != ZELMAR_OK) return e;
  check(zelmarScale(scaler, src, SW * 4, dst, DW * 4) == ZELMAR_OK, "frame refused");
  zelmarDestroy(scaler);
  return ZELMAR_OK;
}

static void reentrantApi(void) {
  static uint32_t dst[DW * DH], exported[DW * DH], src[SW * SH];
  ZelmarOptions o;

  zelmarInitOptions(&o);
  check(o.structSize == sizeof o, "zelmarInitOptions records the size this program knows");
  check(o.geometry == ZELMAR_GEOMETRY_CENTRED && o.fourthByte == ZELMAR_FOURTH_BYTE_CHANNEL &&
            o.pictureHeight == 0 && o.pictureAspect == 0.0,
        "defaults of the new options");

  /* A 16:9 picture of a half-transparent flat source, centred with bands of
   * 0xRRGGBB: the picture keeps every byte, the bands are opaque. */
  o.pictureAspect = 16.0 / 9;
  o.fillColour = 0x00336699u;
  check(scaleWith(&o, 0x80406080u, dst) == ZELMAR_OK, "16:9 picture refused");
  check(dst[0] == 0xFF336699u, "band pixel");
  check(dst[(DH - 1) * DW + DW - 1] == 0xFF336699u, "last band pixel");
  /* 65 x 37 (36.56 rounded): 5 band rows above, 6 below. */
  check(dst[4 * DW] == 0xFF336699u && dst[4 * DW + DW - 1] == 0xFF336699u, "last top band row");
  check(dst[5 * DW] == 0x80406080u && dst[5 * DW + DW - 1] == 0x80406080u,
        "first picture row, both ends");
  check(dst[41 * DW + 32] == 0x80406080u && dst[42 * DW] == 0xFF336699u, "last picture row");

  /* Opaque: 0xFF in every written pixel. */
  zelmarInitOptions(&o);
  o.fourthByte = ZELMAR_FOURTH_BYTE_OPAQUE;
  o.pictureWidth = 40;
  o.pictureHeight = 30;
  check(scaleWith(&o, 0x10406080u, dst) == ZELMAR_OK, "opaque picture refused");
  check(dst[0] == 0xFF406080u && dst[29 * DW + 39] == 0xFF406080u, "opaque picture");
  check(dst[40] == 0xC0FFEE11u && dst[30 * DW] == 0xC0FFEE11u, "nothing written beside it");

  /* The engine geometry and fourth byte in the even part of the width are
   * the exports' bytes. */
  for (int i = 0; i < SW * SH; ++i) src[i] = (uint32_t)i * 2654435761u;
  for (int i = 0; i < DW * DH; ++i) exported[i] = dst[i] = 0xC0FFEE11u;
  zelmarStart(DW, DH, SW, SH);
  check(zelmarResize(src, exported) == ZELMAR_RESIZE_OK, "exports' frame");
  zelmarStop();
  zelmarInitOptions(&o);
  o.geometry = ZELMAR_GEOMETRY_ENGINE;
  o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
  o.pictureWidth = DW & ~1;
  ZelmarScaler *scaler = NULL;
  check(zelmarCreate(DW, DH, SW, SH, &o, &scaler) == ZELMAR_OK, "engine geometry refused");
  check(zelmarScale(scaler, src, SW * 4, dst, DW * 4) == ZELMAR_OK, "engine geometry frame");
  zelmarDestroy(scaler);
  check(memcmp(dst, exported, sizeof dst) == 0, "engine geometry differs from the exports");

  /* The first release's function fills that release's 40 bytes. */
  ZelmarOptions first;
  memset(&first, 0xAB, sizeof first);
  (zelmarInitOptions)(&first);
  check(first.structSize == ZELMAR_OPTIONS_SIZE_0_1, "first release's structSize");
  check(first.geometry == (int32_t)0xABABABABu, "(zelmarInitOptions) wrote past the first release's 40 bytes");

  zelmarInitOptions(&o);
  o.geometry = 2;
  check(scaleWith(&o, 0, dst) == ZELMAR_ERROR_GEOMETRY, "geometry 2 accepted");
  zelmarInitOptions(&o);
  o.fourthByte = 3;
  check(scaleWith(&o, 0, dst) == ZELMAR_ERROR_FOURTH_BYTE, "fourthByte 3 accepted");
  zelmarInitOptions(&o);
  o.pictureAspect = -1.0;
  check(scaleWith(&o, 0, dst) == ZELMAR_ERROR_PICTURE_SIZE, "pictureAspect -1 accepted");
  check(strstr(zelmarDescribeError(ZELMAR_ERROR_GEOMETRY), "geometry") != NULL, "geometry text");
}

/* The library running is the release of the header it was built with. */
static void versionAgrees(void) {
  char expected[32];
  snprintf(expected, sizeof expected, "%d.%d.%d", ZELMAR_VERSION_MAJOR, ZELMAR_VERSION_MINOR,
           ZELMAR_VERSION_PATCH);
  check(strcmp(zelmarVersion(), expected) == 0, "zelmarVersion differs from the header's");
}

int main(void) {
  versionAgrees();
  check(scaleFlat(640, 480, 320, 240, 0x00406080u), "exports, enlarging");
  check(scaleFlat(320, 240, 640, 480, 0x00C0A020u), "exports, shrinking");
  reentrantApi();
  puts(failures == 0 ? "c client: ok" : "c client: FAILED");
  return failures == 0 ? 0 : 1;
}
