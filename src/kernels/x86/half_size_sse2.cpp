// SPDX-License-Identifier: MIT
// SSE2 twins of the exact 2:1 kernels. The intermediate values of the
// tents and the 5-tap cubic fit in a signed 16-bit lane (the 5-tap sum stays
// within -506 .. 4594), so their weights are applied with 16-bit shifts and
// adds and one saturating pack does the final clamp. The 8-tap cubic's sum
// reaches 148920: its pair sums (at most 510) are multiplied and added into
// 32-bit lanes.
#include <emmintrin.h>

#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

namespace {

inline __m128i load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i widenLo(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i widenHi(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }

// (p0 + 2 p1 + p2 + 2) >> 2 on 16-bit lanes; the sum is at most 1022.
inline __m128i tent121(__m128i p0, __m128i p1, __m128i p2) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(p0, p2), _mm_add_epi16(p1, p1));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

// (8 p3 + 5 (p2 + p4) - (p0 + p6) + 4) >> 4 on 16-bit lanes, arithmetic.
inline __m128i cubic5(__m128i p0, __m128i p2, __m128i p3, __m128i p4, __m128i p6) {
  const __m128i inner = _mm_add_epi16(p2, p4);
  const __m128i times5 = _mm_add_epi16(_mm_slli_epi16(inner, 2), inner);
  const __m128i times8 = _mm_slli_epi16(p3, 3);
  const __m128i sum = _mm_sub_epi16(_mm_add_epi16(times8, times5), _mm_add_epi16(p0, p6));
  return _mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(4)), 4);
}

// The even-indexed pixels of a and b: a0 a2 b0 b2. And the odd ones: a1 a3 b1 b3.
inline __m128i evens(__m128i a, __m128i b) {
  return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)),
                            _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0)));
}
inline __m128i odds(__m128i a, __m128i b) {
  return _mm_unpackhi_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)),
                            _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0)));
}

// The two pixels of a widened register in the other order.
inline __m128i swapPixels(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)); }

// The centred cubic 2:1 of one pixel from its pair sums, as 16-bit lanes:
// outer = p0 + p7 | p1 + p6 and inner = p2 + p5 | p3 + p4 (one pair sum of
// the pixel's four bytes in each 64-bit half). pmaddwd then takes each
// byte's two pair sums side by side. Four 32-bit sums, shifted.
inline __m128i cubic8(__m128i outer, __m128i inner) {
  const __m128i outerLanes = _mm_unpacklo_epi16(outer, _mm_srli_si128(outer, 8));
  const __m128i innerLanes = _mm_unpacklo_epi16(inner, _mm_srli_si128(inner, 8));
  const __m128i outerWeights = _mm_set1_epi32(int32_t(uint32_t(-27) << 16 | (uint32_t(-9) & 0xFFFF)));
  const __m128i innerWeights = _mm_set1_epi32(225 << 16 | 67);
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(outerLanes, outerWeights),
                                    _mm_madd_epi16(innerLanes, innerWeights));
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(256)), 9);
}

// Four pixels' 32-bit sums (a b | c d as two pairs of pixels) saturated to bytes.
inline __m128i packSums(__m128i a, __m128i b, __m128i c, __m128i d) {
  return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// (p0 + 3 (p1 + p2) + p3 + 4) >> 3 on 16-bit lanes; at most 2044.
inline __m128i tent1331(__m128i outer, __m128i inner) {
  const __m128i times3 = _mm_add_epi16(_mm_add_epi16(inner, inner), inner);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(outer, times3), _mm_set1_epi16(4)), 3);
}

inline __m128i load2(const uint32_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// v shifted down one pixel with `next` entering at the top: v1 v2 v3 next0.
inline __m128i shiftInPixel(__m128i v, __m128i next) {
  return _mm_or_si128(_mm_srli_si128(v, 4), _mm_slli_si128(next, 12));
}

}  // namespace

void halfRow3Sse2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  // Four outputs read src[2i .. 2i + 8], the last of which the fourth output needs.
  for (; i + 4 <= count; i += 4, src += 8) {
    const __m128i a = load4(src), b = load4(src + 4);
    const __m128i p0 = evens(a, b);                          // s0 s2 s4 s6
    const __m128i p1 = odds(a, b);                           // s1 s3 s5 s7
    const __m128i p2 = shiftInPixel(p0, loadPixel(src + 8));  // s2 s4 s6 s8
    const __m128i lo = tent121(widenLo(p0), widenLo(p1), widenLo(p2));
    const __m128i hi = tent121(widenHi(p0), widenHi(p1), widenHi(p2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i, src += 2) {
    const __m128i v = tent121(widenLo(loadPixel(src)), widenLo(loadPixel(src + 1)),
                              widenLo(loadPixel(src + 2)));
    storePixel(dst + i, _mm_packus_epi16(v, v));
  }
}

void halfRow5Sse2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  // Four outputs read src[2i .. 2i + 12], the last of which the fourth output needs.
  for (; i + 4 <= count; i += 4, src += 8) {
    const __m128i a = load4(src), b = load4(src + 4), c = load4(src + 8);
    const __m128i evAB = evens(a, b);                               // s0 s2 s4 s6
    const __m128i cPerm = _mm_shuffle_epi32(c, _MM_SHUFFLE(3, 1, 2, 0));  // s8 s10 s9 s11
    const __m128i p0 = evAB;
    const __m128i p2 = shiftInPixel(evAB, cPerm);                           // s2 s4 s6 s8
    const __m128i p4 = _mm_unpacklo_epi64(_mm_srli_si128(evAB, 8), cPerm);  // s4 s6 s8 s10
    const __m128i p6 = shiftInPixel(p4, loadPixel(src + 12));               // s6 s8 s10 s12
    const __m128i p3 = shiftInPixel(odds(a, b), _mm_srli_si128(cPerm, 8));  // s3 s5 s7 s9
    const __m128i lo =
        cubic5(widenLo(p0), widenLo(p2), widenLo(p3), widenLo(p4), widenLo(p6));
    const __m128i hi =
        cubic5(widenHi(p0), widenHi(p2), widenHi(p3), widenHi(p4), widenHi(p6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i, src += 2) {
    const __m128i v = cubic5(widenLo(loadPixel(src)), widenLo(loadPixel(src + 2)),
                             widenLo(loadPixel(src + 3)), widenLo(loadPixel(src + 4)),
                             widenLo(loadPixel(src + 6)));
    storePixel(dst + i, _mm_packus_epi16(v, v));
  }
}

void halfColumn3Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  const uint32_t *r0 = window[0], *r1 = window[1], *r2 = window[2];
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i a = load4(r0 + x), b = load4(r1 + x), c = load4(r2 + x);
    const __m128i lo = tent121(widenLo(a), widenLo(b), widenLo(c));
    const __m128i hi = tent121(widenHi(a), widenHi(b), widenHi(c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
  }
  for (; x < count; ++x) {
    const __m128i v = tent121(widenLo(loadPixel(r0 + x)), widenLo(loadPixel(r1 + x)),
                              widenLo(loadPixel(r2 + x)));
    storePixel(dst + x, _mm_packus_epi16(v, v));
  }
}

void halfColumn5Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  const uint32_t *r0 = window[0], *r2 = window[2], *r3 = window[3], *r4 = window[4],
                 *r6 = window[6];
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i a = load4(r0 + x), c = load4(r2 + x), d = load4(r3 + x), e = load4(r4 + x),
                  g = load4(r6 + x);
    const __m128i lo = cubic5(widenLo(a), widenLo(c), widenLo(d), widenLo(e), widenLo(g));
    const __m128i hi = cubic5(widenHi(a), widenHi(c), widenHi(d), widenHi(e), widenHi(g));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
  }
  for (; x < count; ++x) {
    const __m128i v =
        cubic5(widenLo(loadPixel(r0 + x)), widenLo(loadPixel(r2 + x)), widenLo(loadPixel(r3 + x)),
               widenLo(loadPixel(r4 + x)), widenLo(loadPixel(r6 + x)));
    storePixel(dst + x, _mm_packus_epi16(v, v));
  }
}

// Two outputs read src[2i .. 2i + 9]: output i pixels 0..7, output i + 1
// pixels 2..9.
void halfRow8Sse2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  for (; i + 2 <= count; i += 2, src += 4) {
    const __m128i a = load4(src), b = load4(src + 4), c = load2(src + 8);
    const __m128i s01 = widenLo(a), s23 = widenHi(a), s45 = widenLo(b), s67 = widenHi(b),
                  s89 = widenLo(c);
    const __m128i outer0 = _mm_add_epi16(s01, swapPixels(s67));  // s0+s7 | s1+s6
    const __m128i inner0 = _mm_add_epi16(s23, swapPixels(s45));  // s2+s5 | s3+s4
    const __m128i outer1 = _mm_add_epi16(s23, swapPixels(s89));  // s2+s9 | s3+s8
    const __m128i inner1 = _mm_add_epi16(s45, swapPixels(s67));  // s4+s7 | s5+s6
    const __m128i two = _mm_packus_epi16(
        _mm_packs_epi32(cubic8(outer0, inner0), cubic8(outer1, inner1)),
        _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), two);
  }
  if (i < count) halfRow8Portable(dst + i, src, count - i);
}

void halfRow4Sse2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  // Two outputs read src[2i .. 2i + 5].
  for (; i + 2 <= count; i += 2, src += 4) {
    const __m128i a = load4(src), b = load2(src + 4);
    const __m128i s01 = widenLo(a), s23 = widenHi(a), s45 = widenLo(b);
    const __m128i first = _mm_add_epi16(s01, swapPixels(s23));   // s0+s3 | s1+s2
    const __m128i second = _mm_add_epi16(s23, swapPixels(s45));  // s2+s5 | s3+s4
    const __m128i v = tent1331(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
  }
  if (i < count) halfRow4Portable(dst + i, src, count - i);
}

void halfColumn8Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    __m128i lo[8], hi[8];
    for (int j = 0; j < 8; ++j) {
      const __m128i v = load4(window[j] + x);
      lo[j] = widenLo(v);  // pixels 0, 1
      hi[j] = widenHi(v);  // pixels 2, 3
    }
    // Pair sums of rows j and 7 - j, the pixels kept in their lanes, then
    // interleaved so that each pixel's pairs sit side by side.
    const __m128i loOuter = _mm_unpacklo_epi64(_mm_add_epi16(lo[0], lo[7]), _mm_add_epi16(lo[1], lo[6]));
    const __m128i loInner = _mm_unpacklo_epi64(_mm_add_epi16(lo[2], lo[5]), _mm_add_epi16(lo[3], lo[4]));
    const __m128i loOuter1 = _mm_unpackhi_epi64(_mm_add_epi16(lo[0], lo[7]), _mm_add_epi16(lo[1], lo[6]));
    const __m128i loInner1 = _mm_unpackhi_epi64(_mm_add_epi16(lo[2], lo[5]), _mm_add_epi16(lo[3], lo[4]));
    const __m128i hiOuter = _mm_unpacklo_epi64(_mm_add_epi16(hi[0], hi[7]), _mm_add_epi16(hi[1], hi[6]));
    const __m128i hiInner = _mm_unpacklo_epi64(_mm_add_epi16(hi[2], hi[5]), _mm_add_epi16(hi[3], hi[4]));
    const __m128i hiOuter1 = _mm_unpackhi_epi64(_mm_add_epi16(hi[0], hi[7]), _mm_add_epi16(hi[1], hi[6]));
    const __m128i hiInner1 = _mm_unpackhi_epi64(_mm_add_epi16(hi[2], hi[5]), _mm_add_epi16(hi[3], hi[4]));
    const __m128i four = packSums(cubic8(loOuter, loInner), cubic8(loOuter1, loInner1),
                                  cubic8(hiOuter, hiInner), cubic8(hiOuter1, hiInner1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), four);
  }
  if (x < count) {
    const uint32_t* rest[8];
    for (int j = 0; j < 8; ++j) rest[j] = window[j] + x;
    halfColumn8Portable(dst + x, rest, count - x);
  }
}

void halfColumn4Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i r0 = load4(window[0] + x), r1 = load4(window[1] + x), r2 = load4(window[2] + x),
                  r3 = load4(window[3] + x);
    const __m128i lo = tent1331(_mm_add_epi16(widenLo(r0), widenLo(r3)),
                                _mm_add_epi16(widenLo(r1), widenLo(r2)));
    const __m128i hi = tent1331(_mm_add_epi16(widenHi(r0), widenHi(r3)),
                                _mm_add_epi16(widenHi(r1), widenHi(r2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
  }
  if (x < count) {
    const uint32_t* rest[4] = {window[0] + x, window[1] + x, window[2] + x, window[3] + x};
    halfColumn4Portable(dst + x, rest, count - x);
  }
}

}  // namespace zelmar
