// SPDX-License-Identifier: MIT
// AVX2 twins of the exact 2:1 rows of 1, 2 and 3-byte pixels; the last
// outputs go through the SSE2 forms.
//
// pmaddubsw weighs two neighbouring bytes at once, so every 16-bit lane is
// made to hold one channel of taps k and k + 1 of one output: for 1-byte
// pixels a load at source byte 2i + k already does, for 2 and 3 bytes a
// pshufb within each 128-bit half brings the two taps' bytes of each channel
// together. The 16-bit lanes then come out in output byte order (for 3
// bytes, six of the eight in each half) and the arithmetic is that of the
// 4-byte kernels: the cubic's sum as 32 M + R, the tent's rounding shift as
// one pmulhrsw.
//
// Every full step reads exactly up to its last output's last tap.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline __m256i load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
// 16 bytes from low into the low half, 16 from high into the high half.
inline __m256i load16x2(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

inline __m256i byteWeights(int8_t first, int8_t second) {
  return _mm256_set1_epi16(int16_t(uint16_t(uint8_t(first)) | uint16_t(uint8_t(second)) << 8));
}
inline __m256i weigh(__m256i pairs, int8_t first, int8_t second) {
  return _mm256_maddubs_epi16(pairs, byteWeights(first, second));
}

// q[j]: taps 2j and 2j + 1 side by side in each 16-bit lane. The sum S of
// (225 (p3 + p4) + 67 (p2 + p5) - 27 (p1 + p6) - 9 (p0 + p7) + 256) >> 9
// reaches 148920 and 225 fits no signed byte: S = 32 M + R with M = 7 (p3 +
// p4) + 2 (p2 + p5) (at most 4590) and R the rest (-18360 .. 2040), and (S +
// 256) >> 9 is (M + ((R + 256) >> 5)) >> 4, the five bits that shift drops
// being below the 1/16 steps of the second. Signed 16-bit lanes.
inline __m256i cubicFromPairs(const __m256i (&q)[4]) {
  const __m256i rest =
      _mm256_add_epi16(_mm256_add_epi16(weigh(q[0], -9, -27), weigh(q[1], 3, 1)),
                       _mm256_add_epi16(weigh(q[2], 1, 3), weigh(q[3], -27, -9)));
  const __m256i main = _mm256_add_epi16(weigh(q[1], 2, 7), weigh(q[2], 7, 2));
  const __m256i rounded = _mm256_srai_epi16(_mm256_add_epi16(rest, _mm256_set1_epi16(256)), 5);
  return _mm256_srai_epi16(_mm256_add_epi16(main, rounded), 4);
}

// (p0 + 3 (p1 + p2) + p3 + 4) >> 3: (x 2^12 + 2^14) >> 15 is that add and
// shift in one instruction; the sum is at most 2044.
inline __m256i tentFromPairs(__m256i q0, __m256i q1) {
  const __m256i sum = _mm256_add_epi16(weigh(q0, 1, 3), weigh(q1, 3, 1));
  return _mm256_mulhrs_epi16(sum, _mm256_set1_epi16(1 << 12));
}

// Sixteen 16-bit lanes as sixteen bytes, saturated, in order.
inline void store16Lanes(uint8_t* p, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}
// Two such as 32 bytes.
inline void store32Lanes(uint8_t* p, __m256i a, __m256i b) {
  const __m256i bytes =
      _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), bytes);
}

// A 2:1 row reads twice what it writes; asking for the line this far ahead
// of the reads keeps the loads fed where the stream prefetch alone lags.
constexpr int32_t kPrefetchAhead = 4096;  // bytes

inline void prefetchAhead(const uint8_t* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead), _MM_HINT_T0);
}

// --- One byte: sixteen outputs from source byte 2i on.
inline __m256i cubic16x1(const uint8_t* src) {
  const __m256i q[4] = {load32(src), load32(src + 2), load32(src + 4), load32(src + 6)};
  return cubicFromPairs(q);
}
inline __m256i tent16x1(const uint8_t* src) {
  return tentFromPairs(load32(src), load32(src + 2));
}

// --- Two bytes: eight outputs from source byte 4i on. Each 32-bit lane of a
// load at 4i + 2k holds channels 0 and 1 of taps k and k + 1; the shuffle
// puts each channel's two taps together.
inline __m256i pairs2(const uint8_t* p) {
  const __m256i order = _mm256_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15,
                                         0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15);
  return _mm256_shuffle_epi8(load32(p), order);
}
inline __m256i cubic8x2(const uint8_t* src) {
  const __m256i q[4] = {pairs2(src), pairs2(src + 4), pairs2(src + 8), pairs2(src + 12)};
  return cubicFromPairs(q);
}
inline __m256i tent8x2(const uint8_t* src) { return tentFromPairs(pairs2(src), pairs2(src + 4)); }

// --- Three bytes: four outputs from source byte 6i on, two per 128-bit half
// in lanes 0 .. 5. Taps k and k + 1 of outputs i and i + 1 lie in bytes 3k ..
// 3k + 11, those of i + 2 and i + 3 in 3k + 12 .. 3k + 23: one 32-byte load
// from 3k - 4 holds both in its two halves, where two 16-byte loads from 3k
// and 3k + 8 cost a lane insert more. The first step of a row has no bytes
// before it to read and takes the two loads.
struct SplitLoads {
  static constexpr int kBack = 0;
  static __m256i load(const uint8_t* p) { return load16x2(p, p + 8); }
};
struct WideLoad {
  static constexpr int kBack = 4;
  static __m256i load(const uint8_t* p) { return load32(p - 4); }
};

template <class Loads>
inline __m256i pairs3(const uint8_t* p) {
  constexpr char b = Loads::kBack;
  const __m256i order = _mm256_setr_epi8(
      b + 0, b + 3, b + 1, b + 4, b + 2, b + 5, b + 6, b + 9, b + 7, b + 10, b + 8, b + 11, -1, -1,
      -1, -1,  //
      4 - b, 7 - b, 5 - b, 8 - b, 6 - b, 9 - b, 10 - b, 13 - b, 11 - b, 14 - b, 12 - b, 15 - b, -1,
      -1, -1, -1);
  return _mm256_shuffle_epi8(Loads::load(p), order);
}
template <class Loads>
inline __m256i cubic4x3(const uint8_t* src) {
  const __m256i q[4] = {pairs3<Loads>(src), pairs3<Loads>(src + 6), pairs3<Loads>(src + 12),
                        pairs3<Loads>(src + 18)};
  return cubicFromPairs(q);
}
template <class Loads>
inline __m256i tent4x3(const uint8_t* src) {
  return tentFromPairs(pairs3<Loads>(src), pairs3<Loads>(src + 6));
}

// Outputs 0 .. 3 (a) and 4 .. 7 (b) of cubic4x3 or tent4x3 as 24 bytes and
// two more: packed, each 64-bit quarter holds two outputs and two spare bytes
// (a's 0 1, b's 4 5, a's 2 3, b's 6 7), stored in output order so that each
// store's spare bytes fall where the next one writes; the last store's fall
// on the first two bytes of the output after these eight, which the caller
// writes later. Stores from the halves need no shuffles to put the quarters
// in order.
inline void store24Over(uint8_t* p, __m256i a, __m256i b) {
  const __m256i packed = _mm256_packus_epi16(a, b);
  const __m128i low = _mm256_castsi256_si128(packed);
  const __m128i high = _mm256_extracti128_si256(packed, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 6), high);
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + 12), _mm_castsi128_ps(low));
  _mm_storeh_pi(reinterpret_cast<__m64*>(p + 18), _mm_castsi128_ps(high));
}

// The row's steps of eight outputs: the first on split loads, the others on
// wide loads and overlapping stores while a ninth output follows them. A
// step reads at most up to source byte 6i + 69, within what output i + 8
// reads, and exactly up to its last output's last tap on split loads.
template <class Step>
int32_t halfRows3(uint8_t* dst, const uint8_t*& src, int32_t count, Step step) {
  int32_t i = 0;
  if (count >= 9) {
    prefetchAhead(src);
    store24Over(dst, step(SplitLoads{}, src), step(SplitLoads{}, src + 24));
    i = 8, src += 48;
    for (; i + 9 <= count; i += 8, src += 48) {
      prefetchAhead(src);
      store24Over(dst + 3 * i, step(WideLoad{}, src), step(WideLoad{}, src + 24));
    }
  }
  return i;
}

}  // namespace

void channelHalfRow8x1Avx2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // 32 outputs read source bytes 2i .. 2i + 69: the load at +38 ends there.
  for (; i + 32 <= count; i += 32, src += 64) {
    prefetchAhead(src);
    store32Lanes(dst + i, cubic16x1(src), cubic16x1(src + 32));
  }
  if (i + 16 <= count) {
    store16Lanes(dst + i, cubic16x1(src));
    i += 16, src += 32;
  }
  if (i < count) channelHalfRow8x1Sse2(dst + i, src, count - i);
}

void channelHalfRow4x1Avx2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // 32 outputs read source bytes 2i .. 2i + 65: the load at +34 ends there.
  for (; i + 32 <= count; i += 32, src += 64) {
    prefetchAhead(src);
    store32Lanes(dst + i, tent16x1(src), tent16x1(src + 32));
  }
  if (i + 16 <= count) {
    store16Lanes(dst + i, tent16x1(src));
    i += 16, src += 32;
  }
  if (i < count) channelHalfRow4x1Sse2(dst + i, src, count - i);
}

void channelHalfRow8x2Avx2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // 16 outputs read source bytes 4i .. 4i + 75: the load at +44 ends there.
  for (; i + 16 <= count; i += 16, src += 64) {
    prefetchAhead(src);
    store32Lanes(dst + 2 * i, cubic8x2(src), cubic8x2(src + 32));
  }
  if (i + 8 <= count) {
    store16Lanes(dst + 2 * i, cubic8x2(src));
    i += 8, src += 32;
  }
  if (i < count) channelHalfRow8x2Sse2(dst + 2 * i, src, count - i);
}

void channelHalfRow4x2Avx2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // 16 outputs read source bytes 4i .. 4i + 67: the load at +36 ends there.
  for (; i + 16 <= count; i += 16, src += 64) {
    prefetchAhead(src);
    store32Lanes(dst + 2 * i, tent8x2(src), tent8x2(src + 32));
  }
  if (i + 8 <= count) {
    store16Lanes(dst + 2 * i, tent8x2(src));
    i += 8, src += 32;
  }
  if (i < count) channelHalfRow4x2Sse2(dst + 2 * i, src, count - i);
}

void channelHalfRow8x3Avx2(uint8_t* dst, const uint8_t* src, int32_t count) {
  const int32_t i = halfRows3(dst, src, count, [](auto loads, const uint8_t* p) {
    return cubic4x3<decltype(loads)>(p);
  });
  if (i < count) channelHalfRow8x3Sse2(dst + 3 * i, src, count - i);
}

void channelHalfRow4x3Avx2(uint8_t* dst, const uint8_t* src, int32_t count) {
  const int32_t i = halfRows3(dst, src, count, [](auto loads, const uint8_t* p) {
    return tent4x3<decltype(loads)>(p);
  });
  if (i < count) channelHalfRow4x3Sse2(dst + 3 * i, src, count - i);
}

}  // namespace zelmar
