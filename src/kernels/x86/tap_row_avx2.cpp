// SPDX-License-Identifier: MIT
// AVX2 twins of the packed N-tap widened kernel along a row: any count up to
// kMaxLaidOutTaps through the shared row filter (row_filter_avx2.h), longer
// kernels through the SSE2 form, and rows whose phases repeat every one or
// two pixels with their weights held in registers.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>

#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"
#include "kernels/x86/row_filter_avx2.h"

namespace zelmar {

namespace {

// Rows whose phases repeat every Period pixels (1 or 2, which divide the
// eight pixels of a step): the weights of the first Period pixels are read
// once and stay in registers, and a pixel costs its taps' load alone.
template <int32_t Taps, int32_t Period>
void filterRowPeriodic(uint32_t* dst, const uint32_t* src, int32_t count,
                       const RowSample* samples, const int32_t* weights) {
  constexpr int32_t kVectors = laidOutPhaseWords(Taps) / 8;
  __m256i phase[Period][kVectors];
  for (int32_t p = 0; p < Period; ++p)
    for (int32_t v = 0; v < kVectors; ++v)
      phase[p][v] = load256(weights + samples[p].weights + 8 * v);
  const __m256i half = _mm256_set1_epi32(8192);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const RowSample* s = samples + k;
    auto sums = [&](int32_t j) {
      return splitSums<Taps>(src + s[j].pixel, phase[j % Period], Taps);
    };
    shiftPackStore8(dst + k, joinedSums(sums(0), sums(4), half), joinedSums(sums(1), sums(5), half),
                    joinedSums(sums(2), sums(6), half), joinedSums(sums(3), sums(7), half));
  }
  if (k < count) filterRow<Taps>(dst + k, src, count - k, samples + k, weights, Taps);
}

}  // namespace

bool tapRowPeriodicAvx2(uint32_t* dst, const uint32_t* src, int32_t count,
                        const RowSample* samples, const int32_t* weights, int32_t taps,
                        int32_t period) {
  using Periodic = void (*)(uint32_t*, const uint32_t*, int32_t, const RowSample*, const int32_t*);
  Periodic row = nullptr;
  if (period == 1)
    row = taps == 8 ? filterRowPeriodic<8, 1> : taps == 12 ? filterRowPeriodic<12, 1>
        : taps == 16 ? filterRowPeriodic<16, 1> : nullptr;
  else if (period == 2)
    row = taps == 8 ? filterRowPeriodic<8, 2> : taps == 12 ? filterRowPeriodic<12, 2>
        : taps == 16 ? filterRowPeriodic<16, 2> : nullptr;
  if (!row || count < 8) return false;
  row(dst, src, count, samples, weights);
  return true;
}

void tapRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                const int32_t* weights, int32_t taps) {
  switch (taps) {
    case 4:
      return filterRow<4>(dst, src, count, samples, weights, taps);
    case 8:
      return filterRow<8>(dst, src, count, samples, weights, taps);
    case 12:
      return filterRow<12>(dst, src, count, samples, weights, taps);
    case 16:
      return filterRow<16>(dst, src, count, samples, weights, taps);
    default:
      if (taps <= kMaxLaidOutTaps) return filterRow<0>(dst, src, count, samples, weights, taps);
      return tapRowSse2(dst, src, count, samples, weights, taps);  // the TapTable's layout
  }
}

}  // namespace zelmar
