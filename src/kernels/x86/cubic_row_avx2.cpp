// SPDX-License-Identifier: MIT
// AVX2 twins of the packed fixed 4-tap cubic along a row: into bytes and
// into wide pixels through the shared row filter (row_filter_avx2.h), in
// groups of eight pixels, and the middle of an exact 2x wide row.
//
// The rounding 4-tap row also comes in groups of eight pixels (the middle
// of a row, its weights laid out per pixel at setup). There pixels k and
// k + 4 share a register, k's four taps in the low half and k + 4's in the
// high half, and the two shuffles of the pair give whole sums: no joining
// across halves, and the weights of both pixels are one load.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"
#include "kernels/x86/row_filter_avx2.h"

namespace zelmar {

namespace {

inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Sums of pixels a (low half) and b (high half) of a group from their taps;
// weights: [a pair 0 x4 | b pair 0 x4] [a pair 1 x4 | b pair 1 x4].
ZELMAR_ALWAYS_INLINE __m256i pairedSums(const uint32_t* a, const uint32_t* b,
                                        const __m256i* weights) {
  const __m256i taps = _mm256_inserti128_si256(_mm256_castsi128_si256(load128(a)), load128(b), 1);
  return _mm256_add_epi32(pairMultiplyAdd(_mm256_shuffle_epi8(taps, firstPairs()), weights),
                          pairMultiplyAdd(_mm256_shuffle_epi8(taps, secondPairs()), weights + 1));
}

}  // namespace

void layoutRowGroupsAvx2(int32_t* out, const RowSample* samples, int32_t groups,
                         const int32_t* weights) {
  // A pixel's laid-out phase is [pair 0 x4 | pair 1 x4]; the group takes
  // pixels j and j + 4 side by side, pair by pair.
  for (int32_t g = 0; g < groups; ++g, samples += 8) {
    for (int32_t j = 0; j < 4; ++j, out += 16) {
      const int32_t* a = weights + samples[j].weights;
      const int32_t* b = weights + samples[j + 4].weights;
      std::memcpy(out, a, 4 * sizeof(int32_t));
      std::memcpy(out + 4, b, 4 * sizeof(int32_t));
      std::memcpy(out + 8, a + 4, 4 * sizeof(int32_t));
      std::memcpy(out + 12, b + 4, 4 * sizeof(int32_t));
    }
  }
}

namespace {

template <typename Pixel>
void cubicRowGroups(Pixel* dst, const uint32_t* src, int32_t groups, const RowSample* samples,
                    const int32_t* groupWeights) {
  constexpr bool kWide = sizeof(Pixel) == 8;
  const __m256i half = _mm256_set1_epi32(kWide ? 512 : 8192);
  for (int32_t g = 0; g < groups; ++g, dst += 8, samples += 8, groupWeights += kRowGroupWords) {
    const RowSample* s = samples;
    const __m256i* w = reinterpret_cast<const __m256i*>(groupWeights);
    const __m256i s04 = _mm256_add_epi32(pairedSums(src + s[0].pixel, src + s[4].pixel, w), half);
    const __m256i s15 = _mm256_add_epi32(pairedSums(src + s[1].pixel, src + s[5].pixel, w + 2), half);
    const __m256i s26 = _mm256_add_epi32(pairedSums(src + s[2].pixel, src + s[6].pixel, w + 4), half);
    const __m256i s37 = _mm256_add_epi32(pairedSums(src + s[3].pixel, src + s[7].pixel, w + 6), half);
    if constexpr (kWide)
      shiftPackStoreWide8(dst, s04, s15, s26, s37);
    else
      shiftPackStore8(dst, s04, s15, s26, s37);
  }
}

}  // namespace

void cubicRowGroupsAvx2(uint32_t* dst, const uint32_t* src, int32_t groups,
                        const RowSample* samples, const int32_t* groupWeights) {
  cubicRowGroups(dst, src, groups, samples, groupWeights);
}

void cubicRowGroupsWideAvx2(uint64_t* dst, const uint32_t* src, int32_t groups,
                            const RowSample* samples, const int32_t* groupWeights) {
  cubicRowGroups(dst, src, groups, samples, groupWeights);
}

void cubicRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                  const int32_t* weights, int32_t half) {
  filterRow<4>(dst, src, count, samples, weights, 4, half);
}

void cubicRowWideAvx2(uint64_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights) {
  filterRow<4, uint64_t>(dst, src, count, samples, weights, 4, 512);
}

void cubicRowDoubledWideAvx2(uint64_t* dst, const uint32_t* src, int32_t pairs,
                             const int32_t* first, const int32_t* second) {
  const __m256i half = _mm256_set1_epi32(512);
  const __m256i a01 = _mm256_set1_epi32(first[0]), a23 = _mm256_set1_epi32(first[2]);
  const __m256i b01 = _mm256_set1_epi32(second[0]), b23 = _mm256_set1_epi32(second[2]);
  int32_t j = 0;
  for (; j + 8 <= pairs; j += 8) {
    // Lanes k: the taps of j + k (low half) and j + k + 4 (high half).
    const ColumnLanes lanes = widenColumns(src + j - 1, src + j, src + j + 1, src + j + 2);
    __m256i q[4];  // the pairs of j + k | j + k + 4, both phases side by side
    for (int k = 0; k < 4; ++k) {
      const __m256i s = _mm256_add_epi32(
          _mm256_add_epi32(pairMultiplyAdd(lanes.a[k], a01), pairMultiplyAdd(lanes.b[k], a23)),
          half);
      const __m256i t = _mm256_add_epi32(
          _mm256_add_epi32(pairMultiplyAdd(lanes.a[k], b01), pairMultiplyAdd(lanes.b[k], b23)),
          half);
      q[k] = _mm256_packs_epi32(_mm256_srai_epi32(s, 10), _mm256_srai_epi32(t, 10));
    }
    uint64_t* out = dst + 2 * j;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(q[0], q[1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4),
                        _mm256_permute2x128_si256(q[2], q[3], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8),
                        _mm256_permute2x128_si256(q[0], q[1], 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 12),
                        _mm256_permute2x128_si256(q[2], q[3], 0x31));
  }
  if (j < pairs) cubicRowDoubledWideSse2(dst + 2 * j, src + j, pairs - j, first, second);
}

}  // namespace zelmar
