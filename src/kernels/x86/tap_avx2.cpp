// AVX2 twins of the packed N-tap combination, along a row and across rows:
// eight pixels per step, the remainder through the SSE2 forms.
//
// Along a row each pixel has its own taps and phase, so a 256-bit register
// carries pixel k in its low half and pixel k + 4 in its high half, four taps
// of each per pair of multiply-adds; the packs of pixels (0,4) (1,5) (2,6)
// (3,7) then come out in memory order. A packed TapTable phase repeats each
// pair word twice, so the 16 bytes at tap j hold w(j)w(j+1) twice and
// w(j+2)w(j+3) twice, and serve as the multiply-add operand unchanged.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/packed_impl.h"

namespace zelmar {

namespace {

inline __m128i load64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m256i load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

inline __m256i halves(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Two taps t0 t1 (8 bytes) into the 16-bit lanes t0[0] t1[0] t0[1] t1[1]
// ... t0[3] t1[3]; index -1 writes a zero byte.
inline __m256i tapsOf01() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                          0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}

// Along a row: four taps t0 t1 t2 t3 (16 bytes) against the phase words
// w01 w01 w23 w23 as they stand. channels01 lines up channels 0 and 1 of
// the pair t0, t1 with the first two words and of t2, t3 with the last two;
// the multiply-add then leaves split sums that one add of the 64-bit halves
// joins. channels23 does the same for channels 2 and 3.
inline __m256i channels01() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 8, -1, 12, -1, 9, -1, 13, -1,  //
                          0, -1, 4, -1, 1, -1, 5, -1, 8, -1, 12, -1, 9, -1, 13, -1);
}
inline __m256i channels23() {
  return _mm256_setr_epi8(2, -1, 6, -1, 3, -1, 7, -1, 10, -1, 14, -1, 11, -1, 15, -1,  //
                          2, -1, 6, -1, 3, -1, 7, -1, 10, -1, 14, -1, 11, -1, 15, -1);
}

inline __m256i pairMultiplyAdd(__m256i lanes, __m256i weightPairs) {
  return _mm256_madd_epi16(lanes, weightPairs);
}

// Sums of pixels (0,4) (1,5) (2,6) (3,7), rounding half included: shift by
// 14, saturate to words and then to bytes, store pixels 0..7.
inline void shiftPackStore8(uint32_t* dst, const __m256i sums[4]) {
  const __m256i p0145 =
      _mm256_packs_epi32(_mm256_srai_epi32(sums[0], 14), _mm256_srai_epi32(sums[1], 14));
  const __m256i p2367 =
      _mm256_packs_epi32(_mm256_srai_epi32(sums[2], 14), _mm256_srai_epi32(sums[3], 14));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(p0145, p2367));
}

}  // namespace

void tapRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                const int32_t* table, int32_t taps) {
  const __m256i half = _mm256_set1_epi32(8192);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const uint32_t* pixels[8];
    const int32_t* words[8];
    for (int i = 0; i < 8; ++i) {
      pixels[i] = src + samples[k + i].pixel;
      words[i] = table + samples[k + i].weights;
    }
    // Split sums of pixels (i, i+4): channels 0 and 1 of the even tap pairs,
    // then of the odd ones (low01), and the same for channels 2 and 3.
    __m256i low01[4], high23[4];
    for (int i = 0; i < 4; ++i) low01[i] = high23[i] = _mm256_setzero_si256();
    int32_t j = 0;
    for (; j + 4 <= taps; j += 4) {
      for (int i = 0; i < 4; ++i) {
        const __m256i t = halves(load128(pixels[i] + j), load128(pixels[i + 4] + j));
        const __m256i w = halves(load128(words[i] + j), load128(words[i + 4] + j));
        low01[i] = _mm256_add_epi32(low01[i], pairMultiplyAdd(_mm256_shuffle_epi8(t, channels01()), w));
        high23[i] = _mm256_add_epi32(high23[i], pairMultiplyAdd(_mm256_shuffle_epi8(t, channels23()), w));
      }
    }
    // One pair left when taps / 2 is odd: 8 bytes of pixels and of words per
    // half; the zeroed upper bytes add nothing.
    if (j < taps) {
      for (int i = 0; i < 4; ++i) {
        const __m256i t = halves(load64(pixels[i] + j), load64(pixels[i + 4] + j));
        const __m256i w = halves(load64(words[i] + j), load64(words[i + 4] + j));
        low01[i] = _mm256_add_epi32(low01[i], pairMultiplyAdd(_mm256_shuffle_epi8(t, channels01()), w));
        high23[i] = _mm256_add_epi32(high23[i], pairMultiplyAdd(_mm256_shuffle_epi8(t, channels23()), w));
      }
    }
    __m256i sums[4];
    for (int i = 0; i < 4; ++i) {
      const __m256i evenPairs = _mm256_unpacklo_epi64(low01[i], high23[i]);  // c0 c1 c2 c3
      const __m256i oddPairs = _mm256_unpackhi_epi64(low01[i], high23[i]);
      sums[i] = _mm256_add_epi32(_mm256_add_epi32(evenPairs, oddPairs), half);
    }
    shiftPackStore8(dst + k, sums);
  }
  if (k < count) tapRowSse2(dst + k, src, count - k, samples + k, table, taps);
}

void tapColumnAvx2(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                   const int32_t* weights) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(8192);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    __m256i sums[4] = {half, half, half, half};  // pixels (0,4) (1,5) (2,6) (3,7)
    for (int32_t j = 0; j < taps; j += 2) {
      const __m256i w = _mm256_set1_epi32(weights[j]);
      const __m256i r = load256(window[j] + x);
      const __m256i s = load256(window[j + 1] + x);
      const __m256i lo = _mm256_unpacklo_epi8(r, s);  // pixels 0, 1 | 4, 5 interleaved
      const __m256i hi = _mm256_unpackhi_epi8(r, s);  // pixels 2, 3 | 6, 7
      sums[0] = _mm256_add_epi32(sums[0], pairMultiplyAdd(_mm256_unpacklo_epi8(lo, zero), w));
      sums[1] = _mm256_add_epi32(sums[1], pairMultiplyAdd(_mm256_unpackhi_epi8(lo, zero), w));
      sums[2] = _mm256_add_epi32(sums[2], pairMultiplyAdd(_mm256_unpacklo_epi8(hi, zero), w));
      sums[3] = _mm256_add_epi32(sums[3], pairMultiplyAdd(_mm256_unpackhi_epi8(hi, zero), w));
    }
    shiftPackStore8(dst + x, sums);
  }
  // The last pixels one at a time, as the SSE2 form does them.
  for (; x < count; ++x) {
    __m128i sum = _mm256_castsi256_si128(half);
    for (int32_t j = 0; j < taps; j += 2) {
      const __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(window[j][x])),
                                              _mm_cvtsi32_si128(int32_t(window[j + 1][x])));
      const __m128i lanes = _mm_shuffle_epi8(pair, _mm256_castsi256_si128(tapsOf01()));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(lanes, _mm_set1_epi32(weights[j])));
    }
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, 14), _mm_srai_epi32(sum, 14));
    dst[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  }
}

}  // namespace zelmar
