// SPDX-License-Identifier: MIT
// Exact 2:1 kernels, along a row and across rows, all four bytes filtered
// alike: the 1,2,1 tent and the -1,5,8,5,-1 cubic, centred on source pixel
// 2i; and the 1,3,3,1 tent and the -9,-27,67,225,225,67,-27,-9 cubic,
// centred between pixels 2i and 2i + 1. The last two are the widened tent
// and a = -0.75 cubic tables at phase 128 with their 14-bit weights divided
// by 2048 and 32, so they give exactly the table's bytes.
#include "kernels/lanes.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

using lanes::Lanes16;
using lanes::widen;

// (p0 + 2 p1 + p2 + 2) >> 2 per lane; never leaves 0..255.
uint32_t tent121(uint32_t p0, uint32_t p1, uint32_t p2) {
  const Lanes16 a = widen(p0), b = widen(p1), c = widen(p2);
  uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int32_t v = a.v[lane] + 2 * b.v[lane] + c.v[lane] + 2;
    out |= uint32_t(v >> 2) << (8 * lane);
  }
  return out;
}

// (8 p3 + 5 (p2 + p4) - (p0 + p6) + 4) >> 4 per lane, saturated to a byte.
// The sum stays within -506 .. 4594, so 16-bit lanes hold it.
uint32_t cubic5(uint32_t p0, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p6) {
  const Lanes16 a = widen(p0), c = widen(p2), d = widen(p3), e = widen(p4), g = widen(p6);
  uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int32_t v =
        8 * d.v[lane] + 5 * (c.v[lane] + e.v[lane]) - (a.v[lane] + g.v[lane]) + 4;
    out |= lanes::saturateU8(v >> 4) << (8 * lane);
  }
  return out;
}

// (p0 + 3 (p1 + p2) + p3 + 4) >> 3 per lane; never leaves 0..255.
uint32_t tent1331(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
  const Lanes16 a = widen(p0), b = widen(p1), c = widen(p2), d = widen(p3);
  uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int32_t v = a.v[lane] + 3 * (b.v[lane] + c.v[lane]) + d.v[lane] + 4;
    out |= uint32_t(v >> 3) << (8 * lane);
  }
  return out;
}

// (225 (p3 + p4) + 67 (p2 + p5) - 27 (p1 + p6) - 9 (p0 + p7) + 256) >> 9 per
// lane, saturated to a byte; the sum needs 32 bits.
uint32_t cubic8(const uint32_t (&p)[8]) {
  Lanes16 w[8];
  for (int j = 0; j < 8; ++j) w[j] = widen(p[j]);
  uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    const int32_t v = 225 * (w[3].v[lane] + w[4].v[lane]) + 67 * (w[2].v[lane] + w[5].v[lane]) -
                      27 * (w[1].v[lane] + w[6].v[lane]) - 9 * (w[0].v[lane] + w[7].v[lane]) + 256;
    out |= lanes::saturateU8(v >> 9) << (8 * lane);
  }
  return out;
}

}  // namespace

void halfRow4Portable(uint32_t* dst, const uint32_t* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 2) dst[i] = tent1331(src[0], src[1], src[2], src[3]);
}

void halfRow8Portable(uint32_t* dst, const uint32_t* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 2) {
    const uint32_t p[8] = {src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7]};
    dst[i] = cubic8(p);
  }
}

void halfColumn4Portable(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  for (int32_t x = 0; x < count; ++x)
    dst[x] = tent1331(window[0][x], window[1][x], window[2][x], window[3][x]);
}

void halfColumn8Portable(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  for (int32_t x = 0; x < count; ++x) {
    uint32_t p[8];
    for (int j = 0; j < 8; ++j) p[j] = window[j][x];
    dst[x] = cubic8(p);
  }
}

void halfRow3Portable(uint32_t* dst, const uint32_t* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 2) dst[i] = tent121(src[0], src[1], src[2]);
}

void halfRow5Portable(uint32_t* dst, const uint32_t* src, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 2)
    dst[i] = cubic5(src[0], src[2], src[3], src[4], src[6]);
}

void halfColumn3Portable(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  const uint32_t *r0 = window[0], *r1 = window[1], *r2 = window[2];
  for (int32_t x = 0; x < count; ++x) dst[x] = tent121(r0[x], r1[x], r2[x]);
}

void halfColumn5Portable(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  const uint32_t *r0 = window[0], *r2 = window[2], *r3 = window[3], *r4 = window[4],
                 *r6 = window[6];
  for (int32_t x = 0; x < count; ++x) dst[x] = cubic5(r0[x], r2[x], r3[x], r4[x], r6[x]);
}

}  // namespace zelmar
