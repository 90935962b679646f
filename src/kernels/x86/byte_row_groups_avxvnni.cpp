// SPDX-License-Identifier: MIT
// AVX-VNNI twins of the grouped rows of 1- and 2-byte pixels (ByteRowGroups),
// the kernels of byte_row_groups_windows.h with one vpdpwssd for each
// multiply-add and its addition.
//
// Compiled with -mavx2 -mavxvnni and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline __m256i addPairProducts(__m256i acc, __m256i lanes, __m256i weightPairs) {
  return _mm256_dpwssd_avx_epi32(acc, lanes, weightPairs);
}

#include "kernels/x86/byte_row_groups_windows.h"

}  // namespace

void channelRowGroups1AvxVnni(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                              int32_t taps, int32_t half) {
  byTaps<1, false>(dst, src, groups, taps, half);
}
void channelRowGroups2AvxVnni(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                              int32_t taps, int32_t half) {
  byTaps<2, false>(dst, src, groups, taps, half);
}
void channelRowGroupsWide1AvxVnni(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                  int32_t taps) {
  byTaps<1, true>(dst, src, groups, taps, 0);
}
void channelRowGroupsWide2AvxVnni(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                  int32_t taps) {
  byTaps<2, true>(dst, src, groups, taps, 0);
}

}  // namespace zelmar
