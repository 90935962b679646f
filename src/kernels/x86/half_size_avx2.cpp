// SPDX-License-Identifier: MIT
// AVX2 twins of the exact 2:1 kernels: eight outputs per step, the
// remainder through the SSE2 forms.
//
// The weights (1, 2, 1 and -1, 5, 8, 5, -1) fit in signed bytes, so
// pmaddubsw applies two of them at once to interleaved pixel bytes: every
// pair sum is at most 8 * 255 + 5 * 255 = 3315, far from its 16-bit
// saturation, and the rounding term rides along as a weight on a byte of
// ones. The 16-bit sums stay within -506 .. 4594 (5 taps) and 0 .. 1022
// (3 taps), and one saturating pack does the final clamp.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline __m256i load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Two signed byte weights for the interleaved bytes of (first, second).
inline __m256i byteWeights(int8_t first, int8_t second) {
  return _mm256_set1_epi16(int16_t(uint16_t(uint8_t(first)) | uint16_t(uint8_t(second)) << 8));
}

// first * wFirst + second * wSecond on 16-bit lanes, for the low and the high
// pixels of each 128-bit half.
struct Lanes16x2 {
  __m256i lo, hi;
};
inline Lanes16x2 weighPair(__m256i first, __m256i second, __m256i weights) {
  return {_mm256_maddubs_epi16(_mm256_unpacklo_epi8(first, second), weights),
          _mm256_maddubs_epi16(_mm256_unpackhi_epi8(first, second), weights)};
}
inline Lanes16x2 add(Lanes16x2 a, Lanes16x2 b) {
  return {_mm256_add_epi16(a.lo, b.lo), _mm256_add_epi16(a.hi, b.hi)};
}

// (8 p3 + 5 (p2 + p4) - (p0 + p6) + 4) >> 4, saturated to bytes; the lanes
// of the result are those of the operands.
inline __m256i cubic5(__m256i p0, __m256i p2, __m256i p3, __m256i p4, __m256i p6) {
  const __m256i ones = _mm256_set1_epi8(1);
  const Lanes16x2 sum = add(add(weighPair(p3, p2, byteWeights(8, 5)),
                                weighPair(p4, p0, byteWeights(5, -1))),
                            weighPair(p6, ones, byteWeights(-1, 4)));  // - p6 + 4
  return _mm256_packus_epi16(_mm256_srai_epi16(sum.lo, 4), _mm256_srai_epi16(sum.hi, 4));
}

// (p0 + 2 p1 + p2 + 2) >> 2 in bytes; never leaves 0 .. 255.
inline __m256i tent121(__m256i p0, __m256i p1, __m256i p2) {
  const __m256i ones = _mm256_set1_epi8(1);
  const Lanes16x2 sum =
      add(weighPair(p1, p0, byteWeights(2, 1)), weighPair(p2, ones, byteWeights(1, 2)));
  return _mm256_packus_epi16(_mm256_srli_epi16(sum.lo, 2), _mm256_srli_epi16(sum.hi, 2));
}

// (p0 + 3 (p1 + p2) + p3 + 4) >> 3 in bytes; the sum is at most 2044. The
// rounding multiply by 2^12, (x 2^12 + 2^14) >> 15, is that add and shift
// in one instruction.
inline __m256i tent1331(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
  const Lanes16x2 sum =
      add(weighPair(p0, p1, byteWeights(1, 3)), weighPair(p2, p3, byteWeights(3, 1)));
  const __m256i eighth = _mm256_set1_epi16(1 << 12);
  return _mm256_packus_epi16(_mm256_mulhrs_epi16(sum.lo, eighth),
                             _mm256_mulhrs_epi16(sum.hi, eighth));
}

// (225 (p3 + p4) + 67 (p2 + p5) - 27 (p1 + p6) - 9 (p0 + p7) + 256) >> 9,
// saturated to bytes; the lanes of the result are those of the operands.
// The sum S reaches 148920, past a 16-bit lane, and 225 fits no signed byte,
// so S is split as 32 M + R with M = 7 (p3 + p4) + 2 (p2 + p5) (at most 4590)
// and R = (p3 + p4) + 3 (p2 + p5) - 27 (p1 + p6) - 9 (p0 + p7) (-18360 ..
// 2040), both made by pmaddubsw from byte weights. Then (S + 256) >> 9 is
// (M + ((R + 256) >> 5)) >> 4: 32 M + R + 256 = 32 (M + u) + v with u that
// shifted R and 0 <= v < 32, and v / 512 is below the 1/16 that separates
// the values of (M + u) / 16, so it never carries the floor across a whole.
inline __m256i cubic8(const __m256i (&p)[8]) {
  const Lanes16x2 rest = add(add(weighPair(p[0], p[1], byteWeights(-9, -27)),
                                 weighPair(p[2], p[3], byteWeights(3, 1))),
                             add(weighPair(p[4], p[5], byteWeights(1, 3)),
                                 weighPair(p[6], p[7], byteWeights(-27, -9))));
  const Lanes16x2 main =
      add(weighPair(p[2], p[3], byteWeights(2, 7)), weighPair(p[4], p[5], byteWeights(7, 2)));
  const __m256i half = _mm256_set1_epi16(256);
  auto finish = [&](__m256i m, __m256i r) {
    return _mm256_srai_epi16(_mm256_add_epi16(m, _mm256_srai_epi16(_mm256_add_epi16(r, half), 5)), 4);
  };
  return _mm256_packus_epi16(finish(main.lo, rest.lo), finish(main.hi, rest.hi));
}

// Pixels 0, 2 of a and b in each 128-bit half (evens), or 1, 3 (odds): from
// a = s0..s7 and b = s8..s15, evens gives s0 s2 s8 s10 | s4 s6 s12 s14.
// Outputs built from such operands come out in the order 0 1 4 5 | 2 3 6 7,
// which inOrder puts right.
inline __m256i evens(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m256i odds(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}
inline __m256i inOrder(__m256i outputs0145_2367) {
  return _mm256_permute4x64_epi64(outputs0145_2367, _MM_SHUFFLE(3, 1, 2, 0));
}

// A 2:1 row reads its source twice as fast as it writes, and the kernels
// keep up with the memory only if it is asked for early: each step asks for
// the line this far ahead of its reads (within the row or, for rows packed
// one after another, into the next), which the hardware's stream prefetch
// alone does not do in time.
constexpr int32_t kPrefetchAhead = 2048;  // pixels, 8 KiB

inline void prefetchAhead(const uint32_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead), _MM_HINT_T0);
}

inline void store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace

void halfRow3Avx2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  // Eight outputs read src[2i .. 2i + 16]: the loads at +1 and +9 end there.
  for (; i + 8 <= count; i += 8, src += 16) {
    prefetchAhead(src);
    const __m256i a0 = load8(src), b0 = load8(src + 8);
    const __m256i a1 = load8(src + 1), b1 = load8(src + 9);
    const __m256i p0 = evens(a0, b0);  // s[2i]
    const __m256i p1 = odds(a0, b0);   // s[2i + 1]
    const __m256i p2 = odds(a1, b1);   // s[2i + 2]
    store8(dst + i, inOrder(tent121(p0, p1, p2)));
  }
  if (i < count) halfRow3Sse2(dst + i, src, count - i);
}

void halfRow5Avx2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  // Eight outputs read src[2i .. 2i + 20]: the loads at +5 and +13 end there.
  for (; i + 8 <= count; i += 8, src += 16) {
    prefetchAhead(src);
    const __m256i p0 = evens(load8(src), load8(src + 8));            // s[2i]
    const __m256i a2 = load8(src + 2), b2 = load8(src + 10);
    const __m256i p2 = evens(a2, b2);                                // s[2i + 2]
    const __m256i p3 = odds(a2, b2);                                 // s[2i + 3]
    const __m256i p4 = evens(load8(src + 4), load8(src + 12));       // s[2i + 4]
    const __m256i p6 = odds(load8(src + 5), load8(src + 13));        // s[2i + 6]
    store8(dst + i, inOrder(cubic5(p0, p2, p3, p4, p6)));
  }
  if (i < count) halfRow5Sse2(dst + i, src, count - i);
}

void halfColumn3Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  const uint32_t *r0 = window[0], *r1 = window[1], *r2 = window[2];
  int32_t x = 0;
  for (; x + 8 <= count; x += 8)
    store8(dst + x, tent121(load8(r0 + x), load8(r1 + x), load8(r2 + x)));
  if (x < count) {
    const uint32_t* rest[3] = {r0 + x, r1 + x, r2 + x};
    halfColumn3Sse2(dst + x, rest, count - x);
  }
}

void halfColumn5Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  const uint32_t *r0 = window[0], *r2 = window[2], *r3 = window[3], *r4 = window[4],
                 *r6 = window[6];
  int32_t x = 0;
  for (; x + 8 <= count; x += 8)
    store8(dst + x, cubic5(load8(r0 + x), load8(r2 + x), load8(r3 + x), load8(r4 + x),
                           load8(r6 + x)));
  if (x < count) {
    // The SSE2 form reads rows 0, 2, 3, 4 and 6 of its window.
    const uint32_t* rest[7] = {r0 + x, nullptr, r2 + x, r3 + x, r4 + x, nullptr, r6 + x};
    halfColumn5Sse2(dst + x, rest, count - x);
  }
}

void halfRow4Avx2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  // Eight outputs read src[2i .. 2i + 17]: the loads at +2 and +10 end there.
  for (; i + 8 <= count; i += 8, src += 16) {
    prefetchAhead(src);
    const __m256i a0 = load8(src), b0 = load8(src + 8);
    const __m256i a2 = load8(src + 2), b2 = load8(src + 10);
    store8(dst + i, inOrder(tent1331(evens(a0, b0), odds(a0, b0), evens(a2, b2), odds(a2, b2))));
  }
  if (i < count) halfRow4Sse2(dst + i, src, count - i);
}

void halfRow8Avx2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  // Eight outputs read src[2i .. 2i + 21]: the loads at +6 and +14 end there.
  for (; i + 8 <= count; i += 8, src += 16) {
    prefetchAhead(src);
    __m256i p[8];  // p[k]: s[2i + k] of the eight outputs
    for (int k = 0; k < 8; k += 2) {
      const __m256i a = load8(src + k), b = load8(src + k + 8);
      p[k] = evens(a, b);
      p[k + 1] = odds(a, b);
    }
    store8(dst + i, inOrder(cubic8(p)));
  }
  if (i < count) halfRow8Sse2(dst + i, src, count - i);
}

void halfColumn4Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  const uint32_t *r0 = window[0], *r1 = window[1], *r2 = window[2], *r3 = window[3];
  int32_t x = 0;
  for (; x + 8 <= count; x += 8)
    store8(dst + x, tent1331(load8(r0 + x), load8(r1 + x), load8(r2 + x), load8(r3 + x)));
  if (x < count) {
    const uint32_t* rest[4] = {r0 + x, r1 + x, r2 + x, r3 + x};
    halfColumn4Sse2(dst + x, rest, count - x);
  }
}

void halfColumn8Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count) {
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i p[8];
    for (int j = 0; j < 8; ++j) p[j] = load8(window[j] + x);
    store8(dst + x, cubic8(p));
  }
  if (x < count) {
    const uint32_t* rest[8];
    for (int j = 0; j < 8; ++j) rest[j] = window[j] + x;
    halfColumn8Sse2(dst + x, rest, count - x);
  }
}

}  // namespace zelmar
