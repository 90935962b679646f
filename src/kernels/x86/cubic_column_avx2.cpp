// SPDX-License-Identifier: MIT
// AVX2 twins of the packed fixed 4-tap cubic across rows: eight pixels per
// step, the remainder through the SSE2 forms.
//
// A 256-bit register holds two pixels' work, pixel k in the low half and
// pixel k + 4 in the high half. With that pairing the saturating packs of
// the sums of pixels (0,4) (1,5) (2,6) (3,7) come out as pixels 0 to 7 in
// memory order, so no cross-half permute is needed.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope (their initialisers would run at load).
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"

namespace zelmar {

namespace {

// One destination row's eight pixels from the lanes, w01 and w23 the
// broadcast weight pairs; the sums carry no rounding half and are halved by
// a shift of 13 (see halveRoundPackStore8).
inline void weighColumns(uint32_t* dst, const ColumnLanes& lanes, __m256i w01, __m256i w23) {
  auto sum13 = [&](int32_t k) {
    return _mm256_srai_epi32(_mm256_add_epi32(pairMultiplyAdd(lanes.a[k], w01),
                                              pairMultiplyAdd(lanes.b[k], w23)),
                             13);
  };
  halveRoundPackStore8(dst, sum13(0), sum13(1), sum13(2), sum13(3));
}

// A row count known when compiling lets the weights stay in registers (or
// stack operands of the multiply-adds) and the rows loop unroll: no reload
// of a row's pointer and weights for every eight pixels.
template <int32_t Rows>
void cubicColumnsFixed(uint32_t* const* dst, const int32_t* const* weights, const uint32_t* row0,
                       const uint32_t* row1, const uint32_t* row2, const uint32_t* row3,
                       int32_t count) {
  __m256i w01[Rows], w23[Rows];
  uint32_t* out[Rows];
  for (int32_t i = 0; i < Rows; ++i) {
    w01[i] = _mm256_set1_epi32(weights[i][0]);
    w23[i] = _mm256_set1_epi32(weights[i][2]);
    out[i] = dst[i];
  }
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const ColumnLanes lanes = widenColumns(row0 + x, row1 + x, row2 + x, row3 + x);
#pragma GCC unroll 8
    for (int32_t i = 0; i < Rows; ++i) weighColumns(out[i] + x, lanes, w01[i], w23[i]);
  }
  if (x < count)
    for (int32_t i = 0; i < Rows; ++i)
      cubicColumnSse2(out[i] + x, row0 + x, row1 + x, row2 + x, row3 + x, count - x, weights[i]);
}

}  // namespace

void cubicColumnAvx2(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                     const uint32_t* row2, const uint32_t* row3, int32_t count,
                     const int32_t* weights) {
  uint32_t* const rows[1] = {dst};
  const int32_t* const phases[1] = {weights};
  cubicColumnsFixed<1>(rows, phases, row0, row1, row2, row3, count);
}

void cubicColumnsAvx2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                      const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                      const uint32_t* row3, int32_t count) {
  using Fixed = void (*)(uint32_t* const*, const int32_t* const*, const uint32_t*, const uint32_t*,
                         const uint32_t*, const uint32_t*, int32_t);
  static constexpr Fixed kByRows[] = {cubicColumnsFixed<1>, cubicColumnsFixed<2>,
                                      cubicColumnsFixed<3>, cubicColumnsFixed<4>,
                                      cubicColumnsFixed<5>, cubicColumnsFixed<6>,
                                      cubicColumnsFixed<7>, cubicColumnsFixed<8>};
  constexpr int32_t kMostRows = 8;
  // A ring step makes at most kMaxColumnRows rows; more would go eight at a time.
  static_assert(kMaxColumnRows <= kMostRows, "one call per ring step");
  for (; rows > 0; rows -= kMostRows, dst += kMostRows, weights += kMostRows)
    kByRows[(rows < kMostRows ? rows : kMostRows) - 1](dst, weights, row0, row1, row2, row3, count);
}

}  // namespace zelmar

namespace zelmar {

namespace {

inline __m256i addPairProducts(__m256i acc, __m256i lanes, __m256i weightPairs) {
  return _mm256_add_epi32(acc, pairMultiplyAdd(lanes, weightPairs));
}

#include "kernels/x86/cubic_columns_from_wide.h"

}  // namespace

void cubicColumnsFromWideAvx2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                              const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                              const uint64_t* row3, int32_t count) {
  columnsFromWide(dst, weights, rows, row0, row1, row2, row3, count);
}

}  // namespace zelmar
