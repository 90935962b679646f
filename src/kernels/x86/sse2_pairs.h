// SPDX-License-Identifier: MIT
// Tap pairs as interleaved 16-bit lanes and their multiply-add sums, shared
// by the SSE2 cubic and tap kernels along and across rows.
//
// pmaddwd multiplies signed 16-bit lanes and adds neighbouring products, so
// interleaving the lanes of two taps (a0 b0 a1 b1 ...) against a register of
// repeated weight pairs (w0 w1 w0 w1 ...) yields a[c]*w0 + b[c]*w1 for all
// four bytes of a pixel at once: exactly lanes::pairMultiplyAdd.
//
// Internal linkage on purpose: each instruction-set file keeps its own copy,
// compiled with its own flags.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "kernels/x86/sse2_pixels.h"

namespace zelmar {
namespace {

inline __m128i pairMultiplyAdd(__m128i lanes, __m128i weightPairs) {
  return _mm_madd_epi16(lanes, weightPairs);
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

// Sums already hold the rounding half: shift by 14, saturate to bytes.
inline __m128i shiftPack(__m128i sum) {
  const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, 14), _mm_srai_epi32(sum, 14));
  return _mm_packus_epi16(words, words);
}

}  // namespace
}  // namespace zelmar
