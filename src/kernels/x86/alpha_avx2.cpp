// SPDX-License-Identifier: MIT
// AVX2 alpha rows: eight pixels per step, the last one to seven through the
// SSE2 forms. The arithmetic is that of alpha_sse2.cpp, whose notes show it
// gives the portable bytes: 16-bit lanes for the premultiplication, single-
// precision floats with one division per pixel for the division back.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

// Four pixels in 16-bit lanes (two in each 128-bit half).
inline __m256i premultiplyLanes(__m256i lanes) {
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lanes, 0xFF), 0xFF);
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(lanes, alpha), _mm256_set1_epi16(128));
  const __m256i q = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
  return _mm256_blend_epi16(q, lanes, 0x88);  // lanes 3 and 7 of each half: alpha kept
}

inline __m256i premultiplyEight(__m256i v) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(premultiplyLanes(_mm256_unpacklo_epi8(v, zero)),
                             premultiplyLanes(_mm256_unpackhi_epi8(v, zero)));
}

inline __m256i unpremultiplyEight(__m256i v) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i alpha = _mm256_srli_epi32(v, 24);
  const __m256 scale = _mm256_div_ps(
      _mm256_set1_ps(255.0f), _mm256_max_ps(_mm256_cvtepi32_ps(alpha), _mm256_set1_ps(1.0f)));
  const __m256 half = _mm256_set1_ps(0.5f + 1.0f / 1024);
  const __m256 top = _mm256_set1_ps(255.0f);
  __m256i out = _mm256_slli_epi32(alpha, 24);
  for (int shift = 0; shift < 24; shift += 8) {
    const __m256i c = _mm256_and_si256(_mm256_srli_epi32(v, shift), byteMask);
    const __m256 y = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(c), scale), half);
    out = _mm256_or_si256(out,
                          _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_min_ps(y, top)), shift));
  }
  return _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()), out);
}

inline __m256i clearTransparentEight(__m256i v) {
  return _mm256_andnot_si256(
      _mm256_cmpeq_epi32(_mm256_srli_epi32(v, 24), _mm256_setzero_si256()), v);
}

inline __m256i clampToAlphaEight(__m256i v) {
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                          3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  return _mm256_min_epu8(v, _mm256_shuffle_epi8(v, spread));
}

// The whole groups of eight; the count of pixels done.
template <__m256i (*step)(__m256i)>
int32_t eachEight(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t x = 0;
  for (; x + 8 <= count; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                        step(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x))));
  return x;
}

}  // namespace

void premultiplyRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count) {
  const int32_t x = eachEight<premultiplyEight>(dst, src, count);
  if (x < count) premultiplyRowSse2(dst + x, src + x, count - x);
}

void unpremultiplyRowAvx2(uint32_t* row, int32_t count) {
  const int32_t x = eachEight<unpremultiplyEight>(row, row, count);
  if (x < count) unpremultiplyRowSse2(row + x, count - x);
}

void clearTransparentRowAvx2(uint32_t* row, int32_t count) {
  const int32_t x = eachEight<clearTransparentEight>(row, row, count);
  if (x < count) clearTransparentRowSse2(row + x, count - x);
}

void clampToAlphaRowAvx2(uint32_t* row, int32_t count) {
  const int32_t x = eachEight<clampToAlphaEight>(row, row, count);
  if (x < count) clampToAlphaRowSse2(row + x, count - x);
}

}  // namespace zelmar
