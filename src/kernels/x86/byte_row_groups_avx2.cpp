// SPDX-License-Identifier: MIT
// AVX2 twins of the grouped rows of 1- and 2-byte pixels (ByteRowGroups),
// the kernels of byte_row_groups_windows.h with pmaddwd and an addition.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline __m256i addPairProducts(__m256i acc, __m256i lanes, __m256i weightPairs) {
  return _mm256_add_epi32(acc, _mm256_madd_epi16(lanes, weightPairs));
}

#include "kernels/x86/byte_row_groups_windows.h"

}  // namespace

void channelRowGroups1Avx2(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                           int32_t taps, int32_t half) {
  byTaps<1, false>(dst, src, groups, taps, half);
}
void channelRowGroups2Avx2(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                           int32_t taps, int32_t half) {
  byTaps<2, false>(dst, src, groups, taps, half);
}
void channelRowGroupsWide1Avx2(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps) {
  byTaps<1, true>(dst, src, groups, taps, 0);
}
void channelRowGroupsWide2Avx2(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps) {
  byTaps<2, true>(dst, src, groups, taps, 0);
}

}  // namespace zelmar
