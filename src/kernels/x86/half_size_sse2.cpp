// SSE2 twins of the exact 2:1 kernels. Every intermediate value fits in a
// signed 16-bit lane (the 5-tap sum stays within -506 .. 4594), so the
// weights are applied with 16-bit shifts and adds and one saturating pack
// does the final clamp.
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

}  // namespace zelmar
