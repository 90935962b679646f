// AVX2 row filters: the fixed 4-tap cubic and the N-tap widened kernel
// along a row. Both are the same arithmetic (pair sums of 16-bit lanes, a
// rounding half, a shift by 14, saturating packs) over 4 or N taps, so one
// kernel serves both.
//
// A pixel is worked in one 256-bit register. Its taps are loaded 8 at a
// time (or 4, repeated in both halves) and shuffled so that each 128-bit
// half holds the four channels of one tap pair as 16-bit lane pairs; one
// multiply-add against that pair's weights, repeated four times, then adds
// the pair's share to the half's four channel sums. The weights are laid
// out that way at setup, per phase:
//   each block of 8 taps:  [pair 0 x4 | pair 2 x4] [pair 1 x4 | pair 3 x4]
//   4 taps left over:      [pair 0 x4 | pair 1 x4]
//   2 taps left over:      [pair 0 x4 | 0 x4]
// so a pixel costs one load, one shuffle and one multiply-add per 4 taps,
// and the weights are multiply-add operands as they stand. The two halves
// are joined across pixels k and k + 4, whose packs come out in memory
// order. Longer kernels than kMaxLaidOutTaps keep the TapTable's own layout
// and the SSE2 form, so that the laid-out table stays small.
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

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"

namespace zelmar {

namespace {

constexpr int32_t kMaxLaidOutTaps = 64;

// Words of one phase laid out for taps up to kMaxLaidOutTaps (the layout
// above).
constexpr int32_t laidOutPhaseWords(int32_t taps) {
  return 16 * (taps / 8) + 8 * (taps % 8 / 4) + 8 * (taps % 4 / 2);
}

#define ZELMAR_ALWAYS_INLINE inline __attribute__((always_inline))

// Byte shuffles of four taps t0 t1 t2 t3 (one 128-bit half) into the lanes
// t0[0] t1[0] t0[1] t1[1] ... t0[3] t1[3] (firstPairs) or the same of t2, t3
// (secondPairs). Index -1 writes a zero byte, the high half of each lane.
ZELMAR_ALWAYS_INLINE __m256i firstPairs() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                          0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}
ZELMAR_ALWAYS_INLINE __m256i secondPairs() {
  return _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1,  //
                          8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
}
// Four taps repeated in both halves: pair t0 t1 in the low half, t2 t3 in
// the high half.
ZELMAR_ALWAYS_INLINE __m256i pairsOfFour() {
  return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                          8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
}

ZELMAR_ALWAYS_INLINE __m256i pairMultiplyAdd(__m256i lanes, const __m256i* weights) {
  return _mm256_madd_epi16(lanes, load256(weights));
}

// Channel sums of one pixel, split between the halves (the full sums are
// the two halves added). Taps is the tap count when it is known here, 0 for
// any count up to kMaxLaidOutTaps given in count.
template <int32_t Taps>
ZELMAR_ALWAYS_INLINE __m256i splitSums(const uint32_t* taps, const __m256i* weights,
                                       int32_t count) {
  const int32_t n = Taps ? Taps : count;
  __m256i sums = _mm256_setzero_si256();
  int32_t j = 0;
  for (; j + 8 <= n; j += 8, weights += 2) {
    const __m256i eight = load256(taps + j);
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(eight, firstPairs()), weights));
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(eight, secondPairs()), weights + 1));
  }
  if (n - j >= 4) {
    const __m256i four =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + j)));
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(four, pairsOfFour()), weights));
    j += 4;
    ++weights;
  }
  if (n - j >= 2) {
    long long two;
    std::memcpy(&two, taps + j, sizeof two);
    const __m256i pair = _mm256_set1_epi64x(two);  // the high half meets zero weights
    sums = _mm256_add_epi32(sums, pairMultiplyAdd(_mm256_shuffle_epi8(pair, firstPairs()), weights));
  }
  return sums;
}

// Pixel a's full sums in the low half and pixel b's in the high half, the
// rounding term added.
ZELMAR_ALWAYS_INLINE __m256i joinedSums(__m256i a, __m256i b, __m256i half) {
  const __m256i crossed = _mm256_permute2x128_si256(a, b, 0x21);  // a high | b low
  const __m256i straight = _mm256_blend_epi32(a, b, 0xF0);        // a low | b high
  return _mm256_add_epi32(_mm256_add_epi32(crossed, straight), half);
}

// The sample is read with one 64-bit load and split in registers: loads,
// not arithmetic, are what the row kernels run short of.
template <int32_t Taps>
ZELMAR_ALWAYS_INLINE __m256i sampleSums(const uint32_t* src, const int32_t* weights,
                                        const RowSample& sample, int32_t taps) {
  static_assert(sizeof(RowSample) == 8 && offsetof(RowSample, weights) == 4, "two 32-bit fields");
  uint64_t both;
  std::memcpy(&both, &sample, sizeof both);
  const int32_t pixel = int32_t(uint32_t(both));
  const int32_t offset = int32_t(both >> 32);
  return splitSums<Taps>(src + pixel, reinterpret_cast<const __m256i*>(weights + offset), taps);
}

// Pixel is uint32_t for bytes, uint64_t for wide pixels (the sums shifted
// by 10 into signed 16-bit lanes, rounding 512).
template <int32_t Taps, typename Pixel = uint32_t>
void filterRow(Pixel* dst, const uint32_t* src, int32_t count, const RowSample* samples,
               const int32_t* weights, int32_t taps, int32_t rounding = 8192) {
  constexpr bool kWide = sizeof(Pixel) == 8;
  const __m256i half = _mm256_set1_epi32(rounding);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const RowSample* s = samples + k;
    const __m256i s04 = joinedSums(sampleSums<Taps>(src, weights, s[0], taps),
                                   sampleSums<Taps>(src, weights, s[4], taps), half);
    const __m256i s15 = joinedSums(sampleSums<Taps>(src, weights, s[1], taps),
                                   sampleSums<Taps>(src, weights, s[5], taps), half);
    const __m256i s26 = joinedSums(sampleSums<Taps>(src, weights, s[2], taps),
                                   sampleSums<Taps>(src, weights, s[6], taps), half);
    const __m256i s37 = joinedSums(sampleSums<Taps>(src, weights, s[3], taps),
                                   sampleSums<Taps>(src, weights, s[7], taps), half);
    if constexpr (kWide)
      shiftPackStoreWide8(dst + k, s04, s15, s26, s37);
    else
      shiftPackStore8(dst + k, s04, s15, s26, s37);
  }
  for (; k < count; ++k) {
    const __m256i split = sampleSums<Taps>(src, weights, samples[k], taps);
    const __m128i sums = _mm_add_epi32(
        _mm_add_epi32(_mm256_castsi256_si128(split), _mm256_extracti128_si256(split, 1)),
        _mm256_castsi256_si128(half));
    if constexpr (kWide) {
      const __m128i shifted = _mm_srai_epi32(sums, 10);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), _mm_packs_epi32(shifted, shifted));
    } else {
      const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sums, 14), _mm_srai_epi32(sums, 14));
      dst[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }
  }
}

inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Sums of pixels a (low half) and b (high half) of a group from their taps;
// weights: [a pair 0 x4 | b pair 0 x4] [a pair 1 x4 | b pair 1 x4].
ZELMAR_ALWAYS_INLINE __m256i pairedSums(const uint32_t* a, const uint32_t* b,
                                        const __m256i* weights) {
  const __m256i taps = _mm256_inserti128_si256(_mm256_castsi128_si256(load128(a)), load128(b), 1);
  return _mm256_add_epi32(pairMultiplyAdd(_mm256_shuffle_epi8(taps, firstPairs()), weights),
                          pairMultiplyAdd(_mm256_shuffle_epi8(taps, secondPairs()), weights + 1));
}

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

int32_t rowWeightWordsAvx2(int32_t taps) {
  return taps > kMaxLaidOutTaps ? taps : laidOutPhaseWords(taps);
}

void layoutRowPhaseAvx2(int32_t* out, const int32_t* packedPhase, int32_t taps) {
  if (taps > kMaxLaidOutTaps) {
    std::memcpy(out, packedPhase, std::size_t(taps) * sizeof(int32_t));
    return;
  }
  // Pair m's word w(2m) | w(2m+1) << 16 stands at packed units 2m and 2m+1.
  auto fill = [&](int32_t* to, int32_t pair) {
    const int32_t word = pair < 0 ? 0 : packedPhase[2 * pair];
    for (int32_t i = 0; i < 4; ++i) to[i] = word;
  };
  const int32_t pairs = taps / 2;
  int32_t m = 0;
  for (; m + 4 <= pairs; m += 4, out += 16) {
    fill(out, m);
    fill(out + 4, m + 2);
    fill(out + 8, m + 1);
    fill(out + 12, m + 3);
  }
  if (pairs - m >= 2) {
    fill(out, m);
    fill(out + 4, m + 1);
    m += 2;
    out += 8;
  }
  if (pairs - m == 1) {
    fill(out, m);
    fill(out + 4, -1);
  }
}

void cubicRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                  const int32_t* weights, int32_t half) {
  filterRow<4>(dst, src, count, samples, weights, 4, half);
}

void cubicRowWideAvx2(uint64_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights) {
  filterRow<4, uint64_t>(dst, src, count, samples, weights, 4, 512);
}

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

#undef ZELMAR_ALWAYS_INLINE

#undef ZELMAR_ALWAYS_INLINE
