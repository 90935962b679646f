// SPDX-License-Identifier: MIT
// AVX2 alpha rows: eight pixels per step, the last one to seven through the
// SSE2 forms. The arithmetic is that of alpha_sse2.cpp, whose notes show it
// gives the portable bytes: 16-bit lanes for the premultiplication, single-
// precision floats with one division per pixel for the division back; the
// byte shuffles of SSSE3 move the channels in and out.
//
// The division back adds its half (0.5 + 2^-10) in the rounding of c x s
// (FMA). With s = fl(255 / a), c x s is within 2^-16 of c x 255 / a wherever
// that is below 256, and the one rounding of the sum adds at most 2^-16
// more: within 2^-15 of c x 255 / a + 0.5 + 2^-10, far inside the margins
// of alpha_sse2.cpp's notes (a little under 2^-10 either side). A fused
// IEEE operation is as exact on every x86 processor as the product and sum
// apart, and the exhaustive tests over every (c, a) check the bytes. The
// step is bound by the count of its vector operations, of which the fused
// one saves three.
//
// Compiled with -mavx2 -mfma and reached only after the CPU check: no
// vector constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

// Whether every pixel of v is opaque.
inline bool opaque(__m256i v) {
  return _mm256_testc_si256(v, _mm256_set1_epi32(int32_t(0xFF000000u)));
}

// Whether every pixel of v is transparent.
inline bool transparent(__m256i v) {
  return _mm256_testz_si256(v, _mm256_set1_epi32(int32_t(0xFF000000u)));
}

// The colours of eight pixels premultiplied in 16-bit lanes: the even
// bytes (blue, red) and the odd ones (green, alpha) each times the pixel's
// alpha, alpha itself times 255 so that it comes out unchanged; the
// rounded quotient by 255 of t = c x a + 128 is (t x 257) >> 16.
inline __m256i premultipliedColours(__m256i v) {
  const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,
                                          3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  const __m256i evenAlpha = _mm256_shuffle_epi8(v, spread);
  const __m256i oddAlpha = _mm256_or_si256(evenAlpha, _mm256_set1_epi32(0x00FF0000));
  const __m256i even = _mm256_and_si256(v, _mm256_set1_epi16(0xFF));
  const __m256i odd = _mm256_srli_epi16(v, 8);
  const __m256i half = _mm256_set1_epi16(128), by257 = _mm256_set1_epi16(257);
  const __m256i evenOut =
      _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(even, evenAlpha), half), by257);
  const __m256i oddOut =
      _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(odd, oddAlpha), half), by257);
  return _mm256_or_si256(evenOut, _mm256_slli_epi16(oddOut, 8));
}

// Opaque pixels, most of most pictures, keep their colours; transparent
// ones, most of the rest of real pictures, are 0 in every byte.
inline __m256i premultiplyEight(__m256i v) {
  if (opaque(v)) return v;
  if (transparent(v)) return _mm256_setzero_si256();
  return premultipliedColours(v);
}

// Eight pixels divided back: each colour in a 32-bit lane of its own, the
// quotients packed with saturation (past 255 they give 255) and the bytes
// put back in pixel order.
inline __m256i unpremultiplyEight(__m256i v) {
  // So do opaque and transparent pixels here.
  if (opaque(v)) return v;
  if (transparent(v)) return _mm256_setzero_si256();
  const __m256i alpha = _mm256_srli_epi32(v, 24);
  const __m256 scale = _mm256_div_ps(
      _mm256_set1_ps(255.0f), _mm256_max_ps(_mm256_cvtepi32_ps(alpha), _mm256_set1_ps(1.0f)));
  const __m256 half = _mm256_set1_ps(0.5f + 1.0f / 1024);
  const auto quotient = [&](__m256i c) {
    return _mm256_cvttps_epi32(_mm256_fmadd_ps(_mm256_cvtepi32_ps(c), scale, half));
  };
  const __m256i greens = _mm256_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1,
                                          1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
  const __m256i reds = _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1,
                                        2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
  const __m256i blue = quotient(_mm256_and_si256(v, _mm256_set1_epi32(0xFF)));
  const __m256i green = quotient(_mm256_shuffle_epi8(v, greens));
  const __m256i red = quotient(_mm256_shuffle_epi8(v, reds));
  // Per 128-bit half: four blues, greens, reds and alphas, then pixel order.
  const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(blue, green),
                                             _mm256_packs_epi32(red, alpha));
  const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                              0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i out = _mm256_shuffle_epi8(planar, interleave);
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

// Sixteen pixels a step, asked once whether they are all opaque and once
// whether all transparent: on rows of every alpha, the questions of each
// eight took a sixth of the time.
void premultiplyRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t x = 0;
  for (; x + 16 <= count; x += 16) {
    __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x + 8));
    if (!opaque(_mm256_and_si256(first, second))) {
      if (transparent(_mm256_or_si256(first, second))) {
        first = second = _mm256_setzero_si256();
      } else {
        first = premultipliedColours(first);
        second = premultipliedColours(second);
      }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x + 8), second);
  }
  x += eachEight<premultiplyEight>(dst + x, src + x, count - x);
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
