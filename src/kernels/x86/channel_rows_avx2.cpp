// SPDX-License-Identifier: MIT
// AVX2 twins of the row kernels for pixels of 1 and 2 bytes with 2 or 4
// taps (the linear and cubic enlargements): eight destination pixels per
// step, the last few, other tap counts and 3-byte pixels through the SSE2
// forms.
//
// As in channel_rows_sse2.cpp, every load covers exactly the bytes of a
// pixel's taps and the words of its phase, and pmaddwd of zero-extended
// bytes with the signed weights is exact.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline int32_t bytes16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline int32_t bytes32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// Four 4-byte loads into one register, a in the lowest lane.
inline __m128i four32(const void* a, const void* b, const void* c, const void* d) {
  __m128i v = _mm_cvtsi32_si128(bytes32(a));
  v = _mm_insert_epi32(v, bytes32(b), 1);
  v = _mm_insert_epi32(v, bytes32(c), 2);
  return _mm_insert_epi32(v, bytes32(d), 3);
}
// Two 8-byte loads into one register, a in the low half.
inline __m128i two64(const void* a, const void* b) {
  const __m128i low = _mm_loadl_epi64(static_cast<const __m128i*>(a));
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), static_cast<const double*>(b)));
}
inline __m256i halves(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The sums of eight destination pixels: for one channel, pixels 0..7 in
// order in v[0]; for two, [c0 c1] of pixels 0 1 | 4 5 in v[0] and of
// 2 3 | 6 7 in v[1], the order the 32-bit packs of the two put back.
struct Sums8 {
  __m256i v[2];
};

struct Taps {
  const uint8_t* src;
  const RowSample* s;
  const int16_t* w;
  template <int C>
  const uint8_t* pixel(int i) const {
    return src + C * std::ptrdiff_t(s[i].pixel);
  }
  const int16_t* phase(int i) const { return w + s[i].weights; }
};

inline Sums8 sums1Taps2(const Taps& t) {
  __m128i bytes = _mm_cvtsi32_si128(bytes16(t.pixel<1>(0)));
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(1)), 1);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(2)), 2);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(3)), 3);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(4)), 4);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(5)), 5);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(6)), 6);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(7)), 7);
  const __m256i weights = halves(four32(t.phase(0), t.phase(1), t.phase(2), t.phase(3)),
                                 four32(t.phase(4), t.phase(5), t.phase(6), t.phase(7)));
  return {{_mm256_madd_epi16(_mm256_cvtepu8_epi16(bytes), weights)}};
}

inline Sums8 sums1Taps4(const Taps& t) {
  // Pixels 0 1 | 4 5 and 2 3 | 6 7, so that the horizontal add of their
  // pair sums gives 0 1 2 3 | 4 5 6 7.
  auto pairSums = [&](int a, int b, int c, int d) {
    const __m128i bytes = four32(t.pixel<1>(a), t.pixel<1>(b), t.pixel<1>(c), t.pixel<1>(d));
    const __m256i weights = halves(two64(t.phase(a), t.phase(b)), two64(t.phase(c), t.phase(d)));
    return _mm256_madd_epi16(_mm256_cvtepu8_epi16(bytes), weights);
  };
  return {{_mm256_hadd_epi32(pairSums(0, 1, 4, 5), pairSums(2, 3, 6, 7))}};
}

// Words a0 a1 b0 b1 of two-byte taps as a0 b0 a1 b1, in each half of
// every 128-bit lane: each channel's two taps side by side.
inline __m256i pairChannels(__m256i words) {
  const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0,
                                         1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
  return _mm256_shuffle_epi8(words, order);
}
// Each 32-bit word of four twice: w0 w0 w1 w1 | w2 w2 w3 w3.
inline __m256i doubled(__m128i words) {
  return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(words),
                                     _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

inline Sums8 sums2Taps2(const Taps& t) {
  auto sums = [&](int a, int b, int c, int d) {
    const __m128i bytes = four32(t.pixel<2>(a), t.pixel<2>(b), t.pixel<2>(c), t.pixel<2>(d));
    const __m128i weights = four32(t.phase(a), t.phase(b), t.phase(c), t.phase(d));
    return _mm256_madd_epi16(pairChannels(_mm256_cvtepu8_epi16(bytes)), doubled(weights));
  };
  return {{sums(0, 1, 4, 5), sums(2, 3, 6, 7)}};
}

inline Sums8 sums2Taps4(const Taps& t) {
  // Pixels a | a + 4: [c0 c1] of taps 0, 1 and of taps 2, 3 in each lane.
  auto pixelPair = [&](int a) {
    const __m128i bytes = two64(t.pixel<2>(a), t.pixel<2>(a + 4));
    return _mm256_madd_epi16(pairChannels(_mm256_cvtepu8_epi16(bytes)),
                             doubled(two64(t.phase(a), t.phase(a + 4))));
  };
  auto fold = [](__m256i a, __m256i b) {
    return _mm256_add_epi32(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
  };
  return {{fold(pixelPair(0), pixelPair(1)), fold(pixelPair(2), pixelPair(3))}};
}

// Eight pixels of sums into bytes (>> 14, saturated to words and then
// bytes) or 12.4 lanes (>> 10, saturated to words).
template <int C, bool kWide>
inline void store8(void* out, const Sums8& s, __m256i start) {
  auto shifted = [&](__m256i v) {
    return kWide ? _mm256_srai_epi32(_mm256_add_epi32(v, start), kWideRowShift)
                 : _mm256_srai_epi32(_mm256_add_epi32(v, start), 14);
  };
  if (C == 1) {
    // Words 0 1 2 3 0 1 2 3 | 4 5 6 7 4 5 6 7, the first of each half together.
    const __m256i packed = _mm256_packs_epi32(shifted(s.v[0]), shifted(s.v[0]));
    const __m128i words = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
    if (kWide)
      _mm_storeu_si128(static_cast<__m128i*>(out), words);
    else
      _mm_storel_epi64(static_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  } else {
    const __m256i words = _mm256_packs_epi32(shifted(s.v[0]), shifted(s.v[1]));
    if (kWide) {
      _mm256_storeu_si256(static_cast<__m256i*>(out), words);
    } else {
      const __m256i bytes = _mm256_packus_epi16(words, words);
      _mm_storeu_si128(static_cast<__m128i*>(out),
                       _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
    }
  }
}

// The kernel over groups of eight pixels; the rest through the SSE2 form.
template <int C, bool kWide, Sums8 (*kSums)(const Taps&)>
void rowInEights(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                 const int16_t* weights, int32_t taps, int32_t half) {
  constexpr int32_t kOutBytes = kWide ? 2 * C : C;
  auto* out = static_cast<uint8_t*>(dst);
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) store8<C, kWide>(out + k * kOutBytes, kSums({src, samples + k, weights}), start);
  if (k == count) return;
  uint8_t* rest = out + k * kOutBytes;
  if (kWide)
    (C == 1 ? channelRowWide1Sse2 : channelRowWide2Sse2)(reinterpret_cast<int16_t*>(rest), src,
                                                         count - k, samples + k, weights, taps);
  else
    (C == 1 ? channelRow1Sse2 : channelRow2Sse2)(rest, src, count - k, samples + k, weights, taps,
                                                 half);
}

}  // namespace

void channelRow1Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  if (taps == 2) return rowInEights<1, false, sums1Taps2>(dst, src, count, samples, weights, taps, half);
  if (taps == 4) return rowInEights<1, false, sums1Taps4>(dst, src, count, samples, weights, taps, half);
  channelRow1Sse2(dst, src, count, samples, weights, taps, half);
}
void channelRow2Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  if (taps == 2) return rowInEights<2, false, sums2Taps2>(dst, src, count, samples, weights, taps, half);
  if (taps == 4) return rowInEights<2, false, sums2Taps4>(dst, src, count, samples, weights, taps, half);
  channelRow2Sse2(dst, src, count, samples, weights, taps, half);
}
void channelRowWide1Avx2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps) {
  if (taps == 2) return rowInEights<1, true, sums1Taps2>(dst, src, count, samples, weights, taps, 0);
  if (taps == 4) return rowInEights<1, true, sums1Taps4>(dst, src, count, samples, weights, taps, 0);
  channelRowWide1Sse2(dst, src, count, samples, weights, taps);
}
void channelRowWide2Avx2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps) {
  if (taps == 2) return rowInEights<2, true, sums2Taps2>(dst, src, count, samples, weights, taps, 0);
  if (taps == 4) return rowInEights<2, true, sums2Taps4>(dst, src, count, samples, weights, taps, 0);
  channelRowWide2Sse2(dst, src, count, samples, weights, taps);
}

}  // namespace zelmar
