// SSE2 twins of the packed fixed 4-tap cubic, along a row and across rows.
//
// pmaddwd multiplies signed 16-bit lanes and adds neighbouring products, so
// interleaving the lanes of two taps (a0 b0 a1 b1 ...) against a register of
// repeated weight pairs (w0 w1 w0 w1 ...) yields a[c]*w0 + b[c]*w1 for all
// four bytes of a pixel at once: exactly lanes::pairMultiplyAdd.
#include <emmintrin.h>

#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/sse2_pixels.h"

namespace zelmar {

namespace {

// Two adjacent pixels a, b (a in the low 32 bits) as lanes a0 b0 a1 b1 a2 b2 a3 b3.
inline __m128i interleaveAdjacent(__m128i ab) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(ab, _mm_srli_si128(ab, 4)), _mm_setzero_si128());
}

inline __m128i pairMultiplyAdd(__m128i lanes, __m128i weightPairs) {
  return _mm_madd_epi16(lanes, weightPairs);
}

// Four 32-bit sums of one pixel: add a half, shift by 14, saturate to bytes.
inline __m128i roundShift14Pack(__m128i sum) {
  const __m128i shifted = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
  const __m128i words = _mm_packs_epi32(shifted, shifted);
  return _mm_packus_epi16(words, words);
}

// Four pixels of a row pair (r, s) as interleaved lanes of pixels 0, 1
// (lo) and 2, 3 (hi), then their pair sums.
inline void pairSums4(__m128i r, __m128i s, __m128i weightPairs, __m128i sums[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(r, s);  // pixels 0 and 1, bytes interleaved
  const __m128i hi = _mm_unpackhi_epi8(r, s);  // pixels 2 and 3
  sums[0] = _mm_add_epi32(sums[0], pairMultiplyAdd(_mm_unpacklo_epi8(lo, zero), weightPairs));
  sums[1] = _mm_add_epi32(sums[1], pairMultiplyAdd(_mm_unpackhi_epi8(lo, zero), weightPairs));
  sums[2] = _mm_add_epi32(sums[2], pairMultiplyAdd(_mm_unpacklo_epi8(hi, zero), weightPairs));
  sums[3] = _mm_add_epi32(sums[3], pairMultiplyAdd(_mm_unpackhi_epi8(hi, zero), weightPairs));
}

// The low wide pixel (four 16-bit lanes) of v.
inline void storeWide(uint64_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// One pixel of a row pair as interleaved lanes.
inline __m128i pairLanes1(const uint32_t* r, const uint32_t* s) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(loadPixel(r), loadPixel(s)), _mm_setzero_si128());
}

// Four pixels of two row pairs as interleaved 16-bit lanes: a[k] (rows 0
// and 1) and b[k] (rows 2 and 3) are pixel k's channels, each pair r[c]
// s[c] ready for one multiply-add.
struct ColumnLanes {
  __m128i a[4];  // rows 0 and 1
  __m128i b[4];  // rows 2 and 3
};

inline ColumnLanes widenColumns(const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                                const uint32_t* row3) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0));
  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1));
  const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row2));
  const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row3));
  const __m128i lo01 = _mm_unpacklo_epi8(r0, r1), hi01 = _mm_unpackhi_epi8(r0, r1);
  const __m128i lo23 = _mm_unpacklo_epi8(r2, r3), hi23 = _mm_unpackhi_epi8(r2, r3);
  return ColumnLanes{{_mm_unpacklo_epi8(lo01, zero), _mm_unpackhi_epi8(lo01, zero),
                      _mm_unpacklo_epi8(hi01, zero), _mm_unpackhi_epi8(hi01, zero)},
                     {_mm_unpacklo_epi8(lo23, zero), _mm_unpackhi_epi8(lo23, zero),
                      _mm_unpacklo_epi8(hi23, zero), _mm_unpackhi_epi8(hi23, zero)}};
}

}  // namespace

namespace {

// The four channel sums of one pixel of a 4-tap row, its rounding term added.
inline __m128i rowSums(const uint32_t* src, const RowSample& sample, const int32_t* weights,
                       __m128i half) {
  const uint32_t* taps = src + sample.pixel;
  // Words w01 w01 w23 w23 of the phase.
  const __m128i phase = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + sample.weights));
  const __m128i w01 = _mm_shuffle_epi32(phase, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i w23 = _mm_shuffle_epi32(phase, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128i t01 = interleaveAdjacent(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps)));
  const __m128i t23 = interleaveAdjacent(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps + 2)));
  return _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(t01, w01), pairMultiplyAdd(t23, w23)), half);
}

}  // namespace

void cubicRowSse2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                  const int32_t* weights, int32_t half) {
  const __m128i start = _mm_set1_epi32(half);
  for (int32_t k = 0; k < count; ++k) {
    const __m128i shifted = _mm_srai_epi32(rowSums(src, samples[k], weights, start), 14);
    const __m128i words = _mm_packs_epi32(shifted, shifted);
    storePixel(dst + k, _mm_packus_epi16(words, words));
  }
}

void cubicRowWideSse2(uint64_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights) {
  const __m128i start = _mm_set1_epi32(512);
  for (int32_t k = 0; k < count; ++k) {
    const __m128i shifted = _mm_srai_epi32(rowSums(src, samples[k], weights, start), 10);
    storeWide(dst + k, _mm_packs_epi32(shifted, shifted));
  }
}

void cubicColumnSse2(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                     const uint32_t* row2, const uint32_t* row3, int32_t count,
                     const int32_t* weights) {
  const __m128i w01 = _mm_set1_epi32(weights[0]);
  const __m128i w23 = _mm_set1_epi32(weights[2]);
  const __m128i half = _mm_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    __m128i sums[4] = {half, half, half, half};
    pairSums4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + x)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + x)), w01, sums);
    pairSums4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row2 + x)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row3 + x)), w23, sums);
    const __m128i p01 =
        _mm_packs_epi32(_mm_srai_epi32(sums[0], 14), _mm_srai_epi32(sums[1], 14));
    const __m128i p23 =
        _mm_packs_epi32(_mm_srai_epi32(sums[2], 14), _mm_srai_epi32(sums[3], 14));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(p01, p23));
  }
  for (; x < count; ++x) {
    const __m128i sum = _mm_add_epi32(pairMultiplyAdd(pairLanes1(row0 + x, row1 + x), w01),
                                      pairMultiplyAdd(pairLanes1(row2 + x, row3 + x), w23));
    storePixel(dst + x, roundShift14Pack(sum));
  }
}

void cubicColumnsSse2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                      const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                      const uint32_t* row3, int32_t count) {
  const __m128i half = _mm_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    // Pixels x .. x + 3 of the two row pairs, made once and weighted for
    // every destination row.
    const ColumnLanes lanes = widenColumns(row0 + x, row1 + x, row2 + x, row3 + x);
    for (int32_t i = 0; i < rows; ++i) {
      const __m128i w01 = _mm_set1_epi32(weights[i][0]);
      const __m128i w23 = _mm_set1_epi32(weights[i][2]);
      __m128i sums[4];
      for (int k = 0; k < 4; ++k)
        sums[k] = _mm_srai_epi32(
            _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(lanes.a[k], w01),
                                        pairMultiplyAdd(lanes.b[k], w23)),
                          half),
            14);
      const __m128i p01 = _mm_packs_epi32(sums[0], sums[1]);
      const __m128i p23 = _mm_packs_epi32(sums[2], sums[3]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[i] + x), _mm_packus_epi16(p01, p23));
    }
  }
  if (x < count)
    for (int32_t i = 0; i < rows; ++i)
      cubicColumnSse2(dst[i] + x, row0 + x, row1 + x, row2 + x, row3 + x, count - x, weights[i]);
}

}  // namespace zelmar

namespace zelmar {

void cubicRowDoubledWideSse2(uint64_t* dst, const uint32_t* src, int32_t pairs,
                             const int32_t* first, const int32_t* second) {
  const __m128i half = _mm_set1_epi32(512);
  const __m128i a01 = _mm_set1_epi32(first[0]), a23 = _mm_set1_epi32(first[2]);
  const __m128i b01 = _mm_set1_epi32(second[0]), b23 = _mm_set1_epi32(second[2]);
  auto pairOf = [&](__m128i t01, __m128i t23) {  // pixel pair 2j, 2j + 1 of one j
    const __m128i s = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(t01, a01), pairMultiplyAdd(t23, a23)), half),
        10);
    const __m128i t = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(t01, b01), pairMultiplyAdd(t23, b23)), half),
        10);
    return _mm_packs_epi32(s, t);
  };
  int32_t j = 0;
  // Four j at a time: the rows src - 1, src, src + 1 and src + 2 side by
  // side give every j's four taps as two interleaved lane pairs.
  for (; j + 4 <= pairs; j += 4) {
    const ColumnLanes lanes = widenColumns(src + j - 1, src + j, src + j + 1, src + j + 2);
    for (int k = 0; k < 4; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * (j + k)),
                       pairOf(lanes.a[k], lanes.b[k]));
  }
  for (; j < pairs; ++j) {
    const uint32_t* t = src + j - 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * j),
                     pairOf(pairLanes1(t, t + 1), pairLanes1(t + 2, t + 3)));
  }
}

namespace {

// Pixels x and x + 1 of two wide rows as interleaved lanes: pixel x's
// channels (lo) and pixel x + 1's (hi), each r[c] s[c] pair ready for one
// multiply-add.
struct WidePairLanes {
  __m128i lo, hi;
};
inline WidePairLanes widePairLanes(const uint64_t* r, const uint64_t* s) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  return {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)};
}

inline __m128i wideColumnSum(__m128i a, __m128i b, __m128i w01, __m128i w23, __m128i half) {
  return _mm_srai_epi32(
      _mm_add_epi32(_mm_add_epi32(pairMultiplyAdd(a, w01), pairMultiplyAdd(b, w23)), half), 18);
}

}  // namespace

void cubicColumnsFromWideSse2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                              const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                              const uint64_t* row3, int32_t count) {
  const __m128i half = _mm_set1_epi32(1 << 17);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const WidePairLanes a0 = widePairLanes(row0 + x, row1 + x), a1 = widePairLanes(row0 + x + 2, row1 + x + 2);
    const WidePairLanes b0 = widePairLanes(row2 + x, row3 + x), b1 = widePairLanes(row2 + x + 2, row3 + x + 2);
    for (int32_t i = 0; i < rows; ++i) {
      const __m128i w01 = _mm_set1_epi32(weights[i][0]);
      const __m128i w23 = _mm_set1_epi32(weights[i][2]);
      const __m128i p01 = _mm_packs_epi32(wideColumnSum(a0.lo, b0.lo, w01, w23, half),
                                          wideColumnSum(a0.hi, b0.hi, w01, w23, half));
      const __m128i p23 = _mm_packs_epi32(wideColumnSum(a1.lo, b1.lo, w01, w23, half),
                                          wideColumnSum(a1.hi, b1.hi, w01, w23, half));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[i] + x), _mm_packus_epi16(p01, p23));
    }
  }
  for (; x < count; ++x) {
    const __m128i a = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x)));
    const __m128i b = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row2 + x)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row3 + x)));
    for (int32_t i = 0; i < rows; ++i) {
      const __m128i sum = wideColumnSum(a, b, _mm_set1_epi32(weights[i][0]),
                                        _mm_set1_epi32(weights[i][2]), half);
      const __m128i words = _mm_packs_epi32(sum, sum);
      storePixel(dst[i] + x, _mm_packus_epi16(words, words));
    }
  }
}

}  // namespace zelmar
