// SPDX-License-Identifier: MIT
/*
 * The frames both sides of the Windows check run: the Linux generator writes
 * one line per frame with the checksum of the destination it got, and the
 * Windows host makes the same frames through zelmar.dll and compares its
 * lines with those. Plain C so that both compilers take it unchanged.
 */
#ifndef ZELMAR_WINDOWS_FRAME_CASES_H
#define ZELMAR_WINDOWS_FRAME_CASES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
  PATTERN_NOISE,      /* every byte random, the fourth included */
  PATTERN_NOISE_BGR0, /* random colours, fourth byte 0 */
  PATTERN_EDGES,      /* 0 and 255 in blocks: the filters' overshoot must clamp */
  PATTERN_GRADIENT    /* smooth ramps, where a weight off by one shows */
};

typedef struct FrameCase {
  const char *name;
  int32_t dstWidth, dstHeight, srcWidth, srcHeight;
  int pattern;
} FrameCase;

static const FrameCase kFrameCases[] = {
    {"enlarge-2x", 640, 480, 320, 240, PATTERN_NOISE},
    {"enlarge-uneven", 101, 77, 37, 23, PATTERN_GRADIENT},
    {"enlarge-tiny-source", 16, 16, 3, 3, PATTERN_EDGES},
    {"shrink", 123, 97, 640, 480, PATTERN_NOISE},
    {"shrink-far", 17, 16, 1000, 50, PATTERN_EDGES},
    {"shrink-bgr0", 40, 16, 80, 33, PATTERN_NOISE_BGR0},
    /* Shrinks whose weights come out differently when the table arithmetic
     * is carried in x87 extended precision rather than as doubles. */
    {"shrink-rounding-sensitive", 17, 20, 19, 23, PATTERN_GRADIENT},
    {"shrink-rounding-sensitive-2", 20, 26, 36, 36, PATTERN_NOISE},
    {"exact-half", 320, 240, 640, 480, PATTERN_NOISE},
    {"exact-half-edges", 64, 32, 128, 64, PATTERN_EDGES},
    {"half-width-enlarge-height", 100, 100, 200, 50, PATTERN_GRADIENT},
    {"equal", 64, 48, 64, 48, PATTERN_NOISE},
    {"equal-bgr0", 48, 64, 48, 64, PATTERN_NOISE_BGR0},
    {"odd-destination-width", 641, 480, 320, 240, PATTERN_NOISE},
    {"odd-source-width", 199, 99, 321, 241, PATTERN_NOISE},
    {"odd-both-enlarge", 257, 31, 33, 17, PATTERN_EDGES},
    {"refused-destination", 15, 15, 32, 32, PATTERN_NOISE},
    {"refused-source", 64, 64, 2, 2, PATTERN_NOISE},
};
enum { kFrameCaseCount = sizeof kFrameCases / sizeof kFrameCases[0] };
/* Frames per case; each has its own source, and the destination is at a
 * different address for every frame. */
enum { kFramesPerCase = 2 };

/* What the destination holds before a frame, so that pixels the library
 * must leave alone (the last column of an odd width, a refused frame) are
 * part of the checksum too. */
#define FRAME_SENTINEL 0xA5C3E10Fu

static uint32_t nextRandom(uint64_t *state) {
  /* splitmix64, upper half */
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return (uint32_t)((z ^ (z >> 31)) >> 32);
}

static const uint32_t kEdgeColours[4] = {0x00000000u, 0xFFFFFFFFu, 0x00FF00FFu, 0xFF00FF00u};

static void fillSource(uint32_t *pixels, const FrameCase *c, int frame) {
  uint64_t state = ((uint64_t)(c - kFrameCases) << 32) ^ (uint64_t)frame ^ 0x5EEDull;
  int32_t x, y;
  for (y = 0; y < c->srcHeight; ++y) {
    for (x = 0; x < c->srcWidth; ++x) {
      uint32_t v = nextRandom(&state);
      switch (c->pattern) {
        case PATTERN_NOISE_BGR0:
          v &= 0x00FFFFFFu;
          break;
        case PATTERN_EDGES:
          v = kEdgeColours[((x >> (frame + 1)) ^ (y >> 1) ^ ((x + y) >> 3)) & 3];
          break;
        case PATTERN_GRADIENT:
          v = (uint32_t)((x * 255 / (c->srcWidth > 1 ? c->srcWidth - 1 : 1)) & 255) |
              (uint32_t)((y * 255 / (c->srcHeight > 1 ? c->srcHeight - 1 : 1)) & 255) << 8 |
              (uint32_t)(((x + y + frame * 40) * 3) & 255) << 16 | (v & 0xFF000000u);
          break;
        default:
          break;
      }
      pixels[(size_t)y * (size_t)c->srcWidth + (size_t)x] = v;
    }
  }
}

static uint64_t fnv1a64(const void *data, size_t size) {
  const unsigned char *p = (const unsigned char *)data;
  uint64_t h = 0xCBF29CE484222325ull;
  size_t i;
  for (i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

/* The three functions under test, however they were reached. The library
 * exports them as cdecl on 32-bit Windows; spelling it out keeps the host
 * right even when built with another default convention. */
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#  define FRAME_CDECL __cdecl
#else
#  define FRAME_CDECL
#endif
typedef void(FRAME_CDECL *StartFunction)(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth,
                                         int32_t srcHeight);
typedef int32_t(FRAME_CDECL *ResizeFunction)(const void *srcPixels, void *dstPixels);
typedef void(FRAME_CDECL *StopFunction)(void);
typedef struct FrontEnd {
  StartFunction start;
  ResizeFunction resize;
  StopFunction stop;
} FrontEnd;

/* Receives each frame's line: "name dstW dstH srcW srcH frame result checksum". */
typedef void (*FrameLineSink)(void *sink, const char *line);

/* Runs every case and hands one line per frame to emit. Each frame gets a
 * fresh destination allocation (a new address) while the context stays
 * started, and every case ends with a stop, so the context goes through all
 * its states. Returns 0, or 1 when memory ran out. */
static int runFrameCases(const FrontEnd *api, FrameLineSink emit, void *sink) {
  int i, frame;
  for (i = 0; i < kFrameCaseCount; ++i) {
    const FrameCase *c = &kFrameCases[i];
    size_t srcCount = (size_t)c->srcWidth * (size_t)c->srcHeight;
    size_t dstCount = (size_t)c->dstWidth * (size_t)c->dstHeight;
    api->start(c->dstWidth, c->dstHeight, c->srcWidth, c->srcHeight);
    for (frame = 0; frame < kFramesPerCase; ++frame) {
      uint32_t *src = (uint32_t *)malloc(srcCount * 4);
      uint32_t *dst = (uint32_t *)malloc(dstCount * 4);
      char line[160];
      size_t k;
      int32_t result;
      if (!src || !dst) {
        free(src);
        free(dst);
        api->stop();
        return 1;
      }
      fillSource(src, c, frame);
      for (k = 0; k < dstCount; ++k) dst[k] = FRAME_SENTINEL;
      result = api->resize(src, dst);
      snprintf(line, sizeof line, "%s %d %d %d %d %d %d %016llx", c->name, (int)c->dstWidth,
               (int)c->dstHeight, (int)c->srcWidth, (int)c->srcHeight, frame, (int)result,
               (unsigned long long)fnv1a64(dst, dstCount * 4));
      emit(sink, line);
      free(src);
      free(dst);
    }
    api->stop();
  }
  return 0;
}

#endif
