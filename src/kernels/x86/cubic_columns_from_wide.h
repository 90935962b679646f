// SPDX-License-Identifier: MIT
// The 256-bit kernel of the fixed 4-tap cubic down columns of wide rows
// into bytes: eight pixels a step for every destination row of the window,
// the remainder through the SSE2 form.
//
// Included by each instruction set's file inside its anonymous namespace,
// after avx2_sums.h and its own addPairProducts(acc, lanes, weightPairs):
// acc plus the sums of the products of the 16-bit pairs (an addition, or
// the vpdpwssd that adds them). Both wrap alike, so every set gives the
// same bytes.
#pragma once

// Wide rows: pixels (x | x + 2), (x + 1 | x + 3), (x + 4 | x + 6) and
// (x + 5 | x + 7) of a row pair as interleaved 16-bit lanes.
struct WideColumnLanes {
  __m256i a[4];  // rows 0 and 1
  __m256i b[4];  // rows 2 and 3
};

inline void interleaveWide(__m256i* out, const uint64_t* r, const uint64_t* s) {
  const __m256i r0 = load256(r), s0 = load256(s);
  const __m256i r1 = load256(r + 4), s1 = load256(s + 4);
  out[0] = _mm256_unpacklo_epi16(r0, s0);
  out[1] = _mm256_unpackhi_epi16(r0, s0);
  out[2] = _mm256_unpacklo_epi16(r1, s1);
  out[3] = _mm256_unpackhi_epi16(r1, s1);
}

template <int32_t Rows>
void cubicColumnsFromWideFixed(uint32_t* const* dst, const int32_t* const* weights,
                               const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                               const uint64_t* row3, int32_t count) {
  __m256i w01[Rows], w23[Rows];
  uint32_t* out[Rows];
  for (int32_t i = 0; i < Rows; ++i) {
    w01[i] = _mm256_set1_epi32(weights[i][0]);
    w23[i] = _mm256_set1_epi32(weights[i][2]);
    out[i] = dst[i];
  }
  // The sums carry no rounding half: shifted by 17, not 18, and halved with
  // rounding on the words (see halveRoundPackStore8), which gives
  // (S + 2^17) >> 18 without an addition per sum.
  const __m256i two14 = _mm256_set1_epi16(16384);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    WideColumnLanes lanes;
    interleaveWide(lanes.a, row0 + x, row1 + x);
    interleaveWide(lanes.b, row2 + x, row3 + x);
#pragma GCC unroll 8
    for (int32_t i = 0; i < Rows; ++i) {
      auto sum17 = [&](int32_t k) {
        return _mm256_srai_epi32(
            addPairProducts(pairMultiplyAdd(lanes.a[k], w01[i]), lanes.b[k], w23[i]), 17);
      };
      // Words of pixels (x, x+1 | x+2, x+3) and (x+4, x+5 | x+6, x+7); the
      // byte pack interleaves their 64-bit units, which one permute undoes.
      const __m256i low = _mm256_mulhrs_epi16(_mm256_packs_epi32(sum17(0), sum17(1)), two14);
      const __m256i high = _mm256_mulhrs_epi16(_mm256_packs_epi32(sum17(2), sum17(3)), two14);
      const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[i] + x), bytes);
    }
  }
  if (x < count) {
    uint32_t* rest[Rows];
    for (int32_t i = 0; i < Rows; ++i) rest[i] = out[i] + x;
    cubicColumnsFromWideSse2(rest, weights, Rows, row0 + x, row1 + x, row2 + x, row3 + x,
                             count - x);
  }
}

void columnsFromWide(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                     const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                     const uint64_t* row3, int32_t count) {
  using Fixed = void (*)(uint32_t* const*, const int32_t* const*, const uint64_t*, const uint64_t*,
                         const uint64_t*, const uint64_t*, int32_t);
  static constexpr Fixed kByRows[] = {
      cubicColumnsFromWideFixed<1>, cubicColumnsFromWideFixed<2>, cubicColumnsFromWideFixed<3>,
      cubicColumnsFromWideFixed<4>, cubicColumnsFromWideFixed<5>, cubicColumnsFromWideFixed<6>,
      cubicColumnsFromWideFixed<7>, cubicColumnsFromWideFixed<8>};
  constexpr int32_t kMostRows = 8;
  for (; rows > 0; rows -= kMostRows, dst += kMostRows, weights += kMostRows)
    kByRows[(rows < kMostRows ? rows : kMostRows) - 1](dst, weights, row0, row1, row2, row3, count);
}
