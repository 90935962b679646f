// SPDX-License-Identifier: MIT
// The AVX-VNNI twin of the fixed 4-tap cubic down columns of wide rows:
// the kernel of cubic_columns_from_wide.h with the second multiply-add and
// its addition one vpdpwssd.
//
// Compiled with -mavx2 -mavxvnni and reached only after the CPU check: no
// vector constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"

namespace zelmar {

namespace {

inline __m256i addPairProducts(__m256i acc, __m256i lanes, __m256i weightPairs) {
  return _mm256_dpwssd_avx_epi32(acc, lanes, weightPairs);
}

#include "kernels/x86/cubic_columns_from_wide.h"

}  // namespace

void cubicColumnsFromWideAvxVnni(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                              const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                              const uint64_t* row3, int32_t count) {
  columnsFromWide(dst, weights, rows, row0, row1, row2, row3, count);
}

}  // namespace zelmar
