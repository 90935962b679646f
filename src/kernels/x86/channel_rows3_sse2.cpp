// SPDX-License-Identifier: MIT
// SSE2 twins of the row kernels on 3-byte pixels. Each destination pixel's
// three channels take lanes 0..2 of a 4-lane sum, the same lanes the 4-byte
// kernels give their channels, so the multiply-adds and packs are theirs;
// lane 3 holds whatever the loads leave there and is never stored.
//
// Every load stays inside the bytes of the taps it serves: six bytes of a
// tap pair are two 4-byte loads two bytes apart, twelve bytes of four taps
// two 8-byte loads four bytes apart. The results are closed up to three
// bytes (or lanes) a pixel; a store that runs past a group's last pixel is
// followed by the next pixel's, and the row's last pixels go out through a
// small buffer.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_centred_bilinear.h"

namespace zelmar {

namespace {

inline __m128i load32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline __m128i load64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

// The weight pair of taps j and j + 1 in every 32-bit lane.
inline __m128i weightPair(const int16_t* w) {
  int32_t v;
  std::memcpy(&v, w, 4);
  return _mm_set1_epi32(v);
}

// Bytes a0 a1 a2 and b0 b1 b2 of two taps as lanes a0 b0 a1 b1 a2 b2.
inline __m128i interleaveTaps(__m128i a, __m128i b) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), _mm_setzero_si128());
}

// Taps j and j + 1 from their six bytes at p.
inline __m128i twoTaps(const uint8_t* p) {
  return interleaveTaps(load32(p), _mm_srli_si128(load32(p + 2), 1));
}

// Four taps from their twelve bytes at p: pairs 0, 1 and 2, 3.
struct FourTaps {
  __m128i first, second;
};
inline FourTaps fourTaps(const uint8_t* p) {
  const __m128i low = load64(p), high = load64(p + 4);
  return {interleaveTaps(low, _mm_srli_si128(low, 3)),
          interleaveTaps(_mm_srli_si128(high, 2), _mm_srli_si128(high, 5))};
}

// One tap from its three bytes at p, paired with zeros; p - 1 may be read
// when a tap precedes it.
inline __m128i oneTap(const uint8_t* p, bool tapBefore) {
  __m128i v;
  if (tapBefore) {
    v = _mm_srli_si128(load32(p - 1), 1);
  } else {
    v = _mm_cvtsi32_si128(int32_t(p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16));
  }
  return interleaveTaps(v, _mm_setzero_si128());
}

// The channel sums of one pixel, start added; kTaps 0 for any tap count.
template <int kTaps>
inline __m128i pixelSums(const uint8_t* p, const int16_t* w, int32_t taps, __m128i sum) {
  if constexpr (kTaps == 2) {
    return _mm_add_epi32(sum, _mm_madd_epi16(twoTaps(p), weightPair(w)));
  } else if constexpr (kTaps == 4) {
    const FourTaps t = fourTaps(p);
    const __m128i phase = load64(w);
    return _mm_add_epi32(sum,
                         _mm_add_epi32(_mm_madd_epi16(t.first, _mm_shuffle_epi32(phase, 0x00)),
                                       _mm_madd_epi16(t.second, _mm_shuffle_epi32(phase, 0x55))));
  } else {
    int32_t j = 0;
    for (; j + 4 <= taps; j += 4) {
      const FourTaps t = fourTaps(p + 3 * j);
      const __m128i phase = load64(w + j);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(t.first, _mm_shuffle_epi32(phase, 0x00)));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(t.second, _mm_shuffle_epi32(phase, 0x55)));
    }
    if (j + 2 <= taps) {
      sum = _mm_add_epi32(sum, _mm_madd_epi16(twoTaps(p + 3 * j), weightPair(w + j)));
      j += 2;
    }
    if (j < taps)
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(oneTap(p + 3 * j, j > 0), _mm_set1_epi32(int32_t(uint16_t(w[j])))));
    return sum;
  }
}

template <int kTaps>
inline __m128i shiftedSums(const uint8_t* src, const RowSample& s, const int16_t* weights,
                           int32_t taps, __m128i start, int shift) {
  const __m128i sum =
      pixelSums<kTaps>(src + std::ptrdiff_t(s.pixel) * 3, weights + s.weights, taps, start);
  return _mm_sra_epi32(sum, _mm_cvtsi32_si128(shift));
}

// Bytes of four pixels, each in the low three of its four bytes: the first
// n pixels' 3 n bytes to dst.
inline void storeBytes(uint8_t* dst, __m128i fourPixels, int32_t n) {
  alignas(16) uint8_t b[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(b), fourPixels);
  for (int32_t i = 0; i < n; ++i) std::memcpy(dst + 3 * i, b + 4 * i, 3);
}

// The same for all four, with two bytes more: the bytes of the pixel after
// them, which is to be written after them.
inline void storeFourAndMore(uint8_t* dst, __m128i fourPixels) {
  // Each half's two pixels closed up into its low six bytes.
  const __m128i first = _mm_set1_epi64x(0xFFFFFF);
  const __m128i second = _mm_set1_epi64x(0xFFFFFF000000);
  const __m128i closed = _mm_or_si128(_mm_and_si128(fourPixels, first),
                                      _mm_and_si128(_mm_srli_epi64(fourPixels, 8), second));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), closed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 6), _mm_unpackhi_epi64(closed, closed));
}

template <int kTaps>
void filterRow(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
               const int16_t* weights, int32_t taps, int32_t half) {
  const __m128i start = _mm_set1_epi32(half);
  auto sums = [&](int32_t k) {
    return shiftedSums<kTaps>(src, samples[k], weights, taps, start, 14);
  };
  int32_t k = 0;
  for (; k + 4 < count; k += 4) {
    const __m128i s0 = sums(k), s1 = sums(k + 1), s2 = sums(k + 2), s3 = sums(k + 3);
    storeFourAndMore(dst + 3 * k,
                     _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3)));
  }
  if (k < count) {
    __m128i s[4];
    const int32_t n = count - k;
    for (int32_t i = 0; i < 4; ++i) s[i] = i < n ? sums(k + i) : _mm_setzero_si128();
    storeBytes(dst + 3 * k,
               _mm_packus_epi16(_mm_packs_epi32(s[0], s[1]), _mm_packs_epi32(s[2], s[3])), n);
  }
}

// Lanes 0..2 of each half of two wide pixels, next to each other: the
// first pixel's lanes and then the second's in lanes 0..5.
inline __m128i joinWide(__m128i twoPixels) {
  const __m128i firstThree = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i nextThree = _mm_setr_epi16(0, 0, 0, -1, -1, -1, 0, 0);
  return _mm_or_si128(_mm_and_si128(twoPixels, firstThree),
                      _mm_and_si128(_mm_srli_si128(twoPixels, 2), nextThree));
}

template <int kTaps>
void filterRowWide(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                   const int16_t* weights, int32_t taps) {
  const __m128i start = _mm_set1_epi32(kWideRowHalf);
  auto sums = [&](int32_t k) {
    return shiftedSums<kTaps>(src, samples[k], weights, taps, start, kWideRowShift);
  };
  int32_t k = 0;
  // Each pair's 16-byte store runs four bytes into the next pixel, which
  // is written after it.
  for (; k + 2 < count; k += 2)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * k),
                     joinWide(_mm_packs_epi32(sums(k), sums(k + 1))));
  const int32_t n = count - k;
  if (n <= 0) return;
  alignas(16) int16_t lanes[8];
  const __m128i last = sums(k);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                  joinWide(_mm_packs_epi32(last, n == 2 ? sums(k + 1) : last)));
  std::memcpy(dst + 3 * k, lanes, std::size_t(n) * 3 * sizeof(int16_t));
}

}  // namespace

void channelRow3Sse2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  if (taps == 4)
    filterRow<4>(dst, src, count, samples, weights, taps, half);
  else if (taps == 2)
    filterRow<2>(dst, src, count, samples, weights, taps, half);
  else
    filterRow<0>(dst, src, count, samples, weights, taps, half);
}

void channelRowWide3Sse2(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                         const int16_t* weights, int32_t taps) {
  if (taps == 4)
    filterRowWide<4>(dst, src, count, samples, weights, taps);
  else if (taps == 2)
    filterRowWide<2>(dst, src, count, samples, weights, taps);
  else
    filterRowWide<0>(dst, src, count, samples, weights, taps);
}

namespace {

// Columns c0, c0 + 1 and c1, c1 + 1 of a row's pixels as HighLanes: the
// left columns' channels in lanes 0..2 and 4..6 of left, the right
// columns' in right. Each column pair is its six bytes alone.
inline HighLanes highLanes(const uint8_t* row, int64_t c0, int64_t c1) {
  const uint8_t* p0 = row + std::ptrdiff_t(c0) * 3;
  const uint8_t* p1 = row + std::ptrdiff_t(c1) * 3;
  const __m128i lefts = _mm_unpacklo_epi32(load32(p0), load32(p1));
  const __m128i rights =
      _mm_unpacklo_epi32(_mm_srli_epi32(load32(p0 + 2), 8), _mm_srli_epi32(load32(p1 + 2), 8));
  const __m128i zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(zero, lefts), _mm_unpacklo_epi8(zero, rights)};
}

}  // namespace

// Groups of four keep one pixel after them: their store writes two bytes
// past the fourth pixel, which the next pixel's store then rewrites.
void channelBilinearCentred3Sse2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy) {
  centredBilinearRow<1>(
      row, lower, count, position, step, fy,
      [](const uint8_t* r, int64_t c0, int64_t c1) { return highLanes(r, c0, c1); },
      [dst](int32_t k, __m128i bytes) { storeFourAndMore(dst + 3 * k, bytes); },
      [dst](int32_t k, __m128i bytes) { storeBytes(dst + 3 * k, bytes, 1); });
}

}  // namespace zelmar
