// SPDX-License-Identifier: MIT
// AVX2 twins of the row kernels on 3-byte pixels, eight pixels a step.
//
// As in the 4-byte row groups (x86/cubic_row_avx2.cpp), pixels k and k + 4
// share a register, k in the low half and k + 4 in the high half, each half
// one pixel's channels in lanes 0..2 of four 32-bit sums; the packs of such
// pairs come out in memory order. A half is loaded with 16 bytes from the
// pixel's first tap and shuffled into tap pairs per channel (8 taps: one
// pixel a register, see filterEightTaps). The weights of a pair of taps are
// one broadcast load per pixel, blended across the halves, or, where the
// phases repeat along the row, registers laid out once a row.
//
// The 16-byte loads run past a pixel's taps, so only pixels whose loads end
// inside the bytes the row's last sample names take this path (samples
// advance along the row); the rest, and the results that would be written
// past the row, go to the SSE2 twins, which read and write exactly.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

#define ZELMAR_INLINE inline __attribute__((always_inline))

ZELMAR_INLINE __m256i broadcastPair(const int16_t* w) {
  int32_t v;
  std::memcpy(&v, w, 4);
  return _mm256_set1_epi32(v);
}

// The weight pair of taps j, j + 1 of pixels a (low half) and b (high half).
ZELMAR_INLINE __m256i weightPairs(const int16_t* a, const int16_t* b) {
  return _mm256_blend_epi32(broadcastPair(a), broadcastPair(b), 0xF0);
}

// The same where tap j + 1 may lie past the last tap: its weight 0, and no
// weight read past the phase.
ZELMAR_INLINE int32_t lastPairWord(const int16_t* w, int32_t j, int32_t taps) {
  const uint32_t second = j + 1 < taps ? uint32_t(uint16_t(w[j + 1])) << 16 : 0;
  return int32_t(uint32_t(uint16_t(w[j])) | second);
}
ZELMAR_INLINE __m256i lastWeightPairs(const int16_t* a, const int16_t* b, int32_t j, int32_t taps) {
  return _mm256_blend_epi32(_mm256_set1_epi32(lastPairWord(a, j, taps)),
                            _mm256_set1_epi32(lastPairWord(b, j, taps)), 0xF0);
}

ZELMAR_INLINE __m256i loadHalves(const uint8_t* a, const uint8_t* b) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}
ZELMAR_INLINE __m256i loadHalves8(const uint8_t* a, const uint8_t* b) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), 1);
}

// Bytes of taps t0..t3 (3 each) into lanes t0[c] t1[c] for c = 0..2
// (first) and t2[c] t3[c] (second), lanes 6 and 7 zero.
struct PairShuffles {
  __m256i first, second;
};
ZELMAR_INLINE PairShuffles pairShuffles() {
  return {_mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1,  //
                           0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1),
          _mm256_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1,  //
                           6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1)};
}

// Bytes one pixel's loads reach past its first tap's.
constexpr int32_t loadSpan(int kTaps, int32_t taps) {
  return kTaps == 2 ? 8 : 12 * ((taps + 3) / 4 - 1) + 16;
}

// The weight pairs of two pixels a (low half) and b (high half): pair i
// is taps 2i and 2i + 1, read from the pixels' phases.
struct PhaseWeights {
  const int16_t* a;
  const int16_t* b;
  int32_t taps;
  ZELMAR_INLINE __m256i pair(int32_t i) const { return weightPairs(a + 2 * i, b + 2 * i); }
  // A pair that may hold the last tap alone.
  ZELMAR_INLINE __m256i lastPair(int32_t i) const { return lastWeightPairs(a, b, 2 * i, taps); }
};

// The same pairs laid out beforehand, one register each.
struct HeldWeights {
  const __m256i* pairs;
  ZELMAR_INLINE __m256i pair(int32_t i) const { return _mm256_load_si256(pairs + i); }
  ZELMAR_INLINE __m256i lastPair(int32_t i) const { return _mm256_load_si256(pairs + i); }
};

constexpr int32_t weightPairCount(int32_t taps) { return (taps + 1) / 2; }

// The sums of pixels a (low half) and b (high half) from their taps at pa
// and pb, start added.
template <int kTaps, typename Weights>
ZELMAR_INLINE __m256i sumsOfTwo(const uint8_t* pa, const uint8_t* pb, const Weights& w,
                                int32_t taps, const PairShuffles& m, __m256i sum) {
  if constexpr (kTaps == 2) {
    const __m256i t = loadHalves8(pa, pb);
    return _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(t, m.first), w.pair(0)));
  } else {
    const int32_t n = kTaps ? kTaps : taps;
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
      const __m256i t = loadHalves(pa + 3 * j, pb + 3 * j);
      sum =
          _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(t, m.first), w.pair(j / 2)));
      sum = _mm256_add_epi32(
          sum, _mm256_madd_epi16(_mm256_shuffle_epi8(t, m.second), w.pair(j / 2 + 1)));
    }
    if (kTaps % 4 != 0 || (kTaps == 0 && j < n)) {
      // One to three taps left; the lanes past the last take weight 0.
      const __m256i t = loadHalves(pa + 3 * j, pb + 3 * j);
      sum = _mm256_add_epi32(sum,
                             _mm256_madd_epi16(_mm256_shuffle_epi8(t, m.first), w.lastPair(j / 2)));
      if (j + 2 < n)
        sum = _mm256_add_epi32(
            sum, _mm256_madd_epi16(_mm256_shuffle_epi8(t, m.second), w.lastPair(j / 2 + 1)));
    }
    return sum;
  }
}

// Pixels from k = 0 on that may take the 8-pixel path: those whose loads
// end inside the row's named bytes.
int32_t safePixels(const RowSample* samples, int32_t count, int32_t span, int32_t taps) {
  if (count == 0) return 0;
  const int64_t end = (int64_t(samples[count - 1].pixel) + taps) * 3;
  int32_t n = count;
  while (n > 0 && int64_t(samples[n - 1].pixel) * 3 + span > end) --n;
  return n;
}

// A scale by a ratio of small numbers repeats its phases every few pixels
// (every pixel for 2:1, every 2 for 3:2 or 1:2, every 3 for 2:3), and so its
// groups' weight registers every cycle of groups: those are laid out once a
// row, and anew for the pixels whose phases are not those of the pixels a
// cycle before.
constexpr int32_t kMaxPhasePeriod = 16;
constexpr int32_t kHeldRegisters = 512;  // 16 KiB

// Groups in a cycle of phases that repeat every period pixels:
// lcm(period, 8) / 8.
int32_t groupsPerCycle(int32_t period) {
  int32_t common = 1;  // gcd(period, 8)
  while (common < 8 && period % (2 * common) == 0) common *= 2;
  return period / common;
}

// The period of the phases of the first samples, 0 when none up to
// kMaxPhasePeriod repeats over them.
int32_t phasePeriod(const RowSample* s, int32_t count) {
  for (int32_t p = 1; p <= kMaxPhasePeriod && 2 * p <= count; ++p) {
    int32_t j = 0;
    while (j < p && s[j].weights == s[j + p].weights) ++j;
    if (j == p) return p;
  }
  return 0;
}

// Which of the 8 samples at k have phases other than those at first: bit
// 2j + 1 for sample j.
ZELMAR_INLINE uint32_t changedPhases(const RowSample* k, const RowSample* first) {
  const __m256i a = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(k)),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first)));
  const __m256i b =
      _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + 4)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 4)));
  // The phase is the odd 32-bit lane of each sample.
  const uint32_t same = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(a))) |
                        uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(b))) << 8;
  return ~same & 0xAAAAu;
}

// Sums of pixels (0, 4) (1, 5) (2, 6) (3, 7) of a group into bytes or
// wide lanes at pixel k of out.
template <bool kWide>
ZELMAR_INLINE void storeEight(void* out, int32_t k, __m256i s04, __m256i s15, __m256i s26,
                              __m256i s37) {
  if constexpr (kWide) {
    int16_t* dst = static_cast<int16_t*>(out) + 3 * k;
    // Pixels (0, 1 | 4, 5) and (2, 3 | 6, 7), four lanes each; each half
    // closed up to the two pixels' six lanes. The last store runs four
    // bytes into the next pixel, which is written after it.
    const __m256i close = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1,
                                           0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    const __m256i p0145 =
        _mm256_shuffle_epi8(_mm256_packs_epi32(_mm256_srai_epi32(s04, kWideRowShift),
                                               _mm256_srai_epi32(s15, kWideRowShift)),
                            close);
    const __m256i p2367 =
        _mm256_shuffle_epi8(_mm256_packs_epi32(_mm256_srai_epi32(s26, kWideRowShift),
                                               _mm256_srai_epi32(s37, kWideRowShift)),
                            close);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(p0145));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 6), _mm256_castsi256_si128(p2367));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12), _mm256_extracti128_si256(p0145, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 18), _mm256_extracti128_si256(p2367, 1));
  } else {
    uint8_t* dst = static_cast<uint8_t*>(out) + 3 * k;
    const __m256i p0145 =
        _mm256_packs_epi32(_mm256_srai_epi32(s04, 14), _mm256_srai_epi32(s15, 14));
    const __m256i p2367 =
        _mm256_packs_epi32(_mm256_srai_epi32(s26, 14), _mm256_srai_epi32(s37, 14));
    // Pixels 0..3 | 4..7, four bytes each, closed up to three bytes each
    // and the halves joined: 24 bytes.
    const __m256i close = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packus_epi16(p0145, p2367), close),
                                    _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(bytes, 1));
  }
}

template <int kTaps, bool kWide>
int32_t filterEights(void* out, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  const PairShuffles m = pairShuffles();
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  int32_t safe = safePixels(samples, count, loadSpan(kTaps, taps), taps);
  // The wide stores run into the pixel after the group.
  if (kWide && safe == count) --safe;
  auto tapsOf = [src](const RowSample& s) { return src + std::ptrdiff_t(s.pixel) * 3; };
  auto phaseGroup = [&](int32_t k) {
    const RowSample* s = samples + k;
    auto sums = [&](int32_t j) {
      const PhaseWeights w{weights + s[j].weights, weights + s[j + 4].weights, taps};
      return sumsOfTwo<kTaps>(tapsOf(s[j]), tapsOf(s[j + 4]), w, taps, m, start);
    };
    storeEight<kWide>(out, k, sums(0), sums(1), sums(2), sums(3));
  };
  int32_t k = 0;
  const int32_t period = phasePeriod(samples, safe);
  const int32_t cycle = period ? groupsPerCycle(period) : 0;
  const int32_t pairs = weightPairCount(taps);
  if (period && 8 * cycle <= safe && cycle * 4 * pairs <= kHeldRegisters) {
    alignas(32) __m256i held[kHeldRegisters];
    // The registers of group g of the cycle from the group at k.
    // The registers of group g of the cycle from the group at k, pixel
    // pairs j and j + 4 whose bits are in changed.
    auto layOut = [&](int32_t g, int32_t k, uint32_t changed) {
      for (int32_t j = 0; j < 4; ++j) {
        if (!(changed >> (2 * j + 1) & 0x101)) continue;
        const RowSample* s = samples + k + j;
        const PhaseWeights w{weights + s[0].weights, weights + s[4].weights, taps};
        for (int32_t i = 0; i < pairs; ++i)
          held[(g * 4 + j) * pairs + i] = 2 * i + 1 < taps ? w.pair(i) : w.lastPair(i);
      }
    };
    for (int32_t g = 0; g < cycle; ++g) layOut(g, 8 * g, 0xAAAAu);
    for (int32_t g = 0; k + 8 <= safe; k += 8, g = g + 1 == cycle ? 0 : g + 1) {
      const RowSample* s = samples + k;
      // A step that is not an exact ratio lets the phases drift now and
      // then: the pixels whose phases changed lay their registers out anew.
      if (k >= 8 * cycle) {
        const uint32_t changed = changedPhases(s, s - 8 * cycle);
        if (changed) layOut(g, k, changed);
      }
      const __m256i* h = held + g * 4 * pairs;
      auto sums = [&](int32_t j) {
        const HeldWeights w{h + j * pairs};
        return sumsOfTwo<kTaps>(tapsOf(s[j]), tapsOf(s[j + 4]), w, taps, m, start);
      };
      storeEight<kWide>(out, k, sums(0), sums(1), sums(2), sums(3));
    }
    return k;
  }
  for (; k + 8 <= safe; k += 8) phaseGroup(k);
  return k;
}

// Eight taps: a pixel in one register, its 24 bytes one load with the
// dwords of taps 4..7 moved up into the high half; the halves hold the sums
// of taps 0..3 and 4..7, joined across pixels k and k + 4 as in the 4-byte
// row filter (x86/row_filter_avx2.h). Its weights are two registers,
// [pair 0 x4 | pair 2 x4] and [pair 1 x4 | pair 3 x4].
ZELMAR_INLINE __m256i splitEightSums(const uint8_t* p, __m256i w0, __m256i w1,
                                     const PairShuffles& m, __m256i moveUp) {
  const __m256i t =
      _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), moveUp);
  return _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(t, m.first), w0),
                          _mm256_madd_epi16(_mm256_shuffle_epi8(t, m.second), w1));
}

ZELMAR_INLINE __m256i joinedSums(__m256i a, __m256i b, __m256i start) {
  const __m256i crossed = _mm256_permute2x128_si256(a, b, 0x21);  // a high | b low
  const __m256i straight = _mm256_blend_epi32(a, b, 0xF0);        // a low | b high
  return _mm256_add_epi32(_mm256_add_epi32(crossed, straight), start);
}

template <bool kWide>
int32_t filterEightTaps(void* out, const uint8_t* src, int32_t count, const RowSample* samples,
                        const int16_t* weights, int32_t half) {
  const PairShuffles m = pairShuffles();
  const __m256i moveUp = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  int32_t safe = safePixels(samples, count, 32, 8);
  if (kWide && safe == count) --safe;
  auto tapsOf = [src](const RowSample& s) { return src + std::ptrdiff_t(s.pixel) * 3; };
  auto weightsOf = [weights](const RowSample& s, __m256i& w0, __m256i& w1) {
    const int16_t* w = weights + s.weights;
    w0 = _mm256_blend_epi32(broadcastPair(w), broadcastPair(w + 4), 0xF0);
    w1 = _mm256_blend_epi32(broadcastPair(w + 2), broadcastPair(w + 6), 0xF0);
  };
  auto phaseSums = [&](const RowSample& s) {
    __m256i w0, w1;
    weightsOf(s, w0, w1);
    return splitEightSums(tapsOf(s), w0, w1, m, moveUp);
  };
  auto phaseGroup = [&](int32_t k) {
    const RowSample* s = samples + k;
    auto sums = [&](int32_t j) { return joinedSums(phaseSums(s[j]), phaseSums(s[j + 4]), start); };
    storeEight<kWide>(out, k, sums(0), sums(1), sums(2), sums(3));
  };
  int32_t k = 0;
  const int32_t period = phasePeriod(samples, safe);
  const int32_t cycle = period ? groupsPerCycle(period) : 0;
  if (period && 8 * cycle <= safe && cycle * 16 <= kHeldRegisters) {
    alignas(32) __m256i held[kHeldRegisters];
    auto layOut = [&](int32_t g, int32_t k, uint32_t changed) {
      for (int32_t j = 0; j < 8; ++j)
        if (changed >> (2 * j + 1) & 1)
          weightsOf(samples[k + j], held[16 * g + 2 * j], held[16 * g + 2 * j + 1]);
    };
    for (int32_t g = 0; g < cycle; ++g) layOut(g, 8 * g, 0xAAAAu);
    for (int32_t g = 0; k + 8 <= safe; k += 8, g = g + 1 == cycle ? 0 : g + 1) {
      const RowSample* s = samples + k;
      if (k >= 8 * cycle) {
        const uint32_t changed = changedPhases(s, s - 8 * cycle);
        if (changed) layOut(g, k, changed);
      }
      const __m256i* h = held + 16 * g;
      auto one = [&](int32_t j) {
        return splitEightSums(tapsOf(s[j]), _mm256_load_si256(h + 2 * j),
                              _mm256_load_si256(h + 2 * j + 1), m, moveUp);
      };
      auto sums = [&](int32_t j) { return joinedSums(one(j), one(j + 4), start); };
      storeEight<kWide>(out, k, sums(0), sums(1), sums(2), sums(3));
    }
    return k;
  }
  for (; k + 8 <= safe; k += 8) phaseGroup(k);
  return k;
}

}  // namespace

void channelRow3Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  int32_t k;
  switch (taps) {
    case 2:
      k = filterEights<2, false>(dst, src, count, samples, weights, taps, half);
      break;
    case 4:
      k = filterEights<4, false>(dst, src, count, samples, weights, taps, half);
      break;
    case 6:
      k = filterEights<6, false>(dst, src, count, samples, weights, taps, half);
      break;
    case 8:
      k = filterEightTaps<false>(dst, src, count, samples, weights, half);
      break;
    default:
      k = filterEights<0, false>(dst, src, count, samples, weights, taps, half);
      break;
  }
  if (k < count) channelRow3Sse2(dst + 3 * k, src, count - k, samples + k, weights, taps, half);
}

void channelRowWide3Avx2(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                         const int16_t* weights, int32_t taps) {
  int32_t k;
  switch (taps) {
    case 2:
      k = filterEights<2, true>(dst, src, count, samples, weights, taps, 0);
      break;
    case 4:
      k = filterEights<4, true>(dst, src, count, samples, weights, taps, 0);
      break;
    default:
      k = filterEights<0, true>(dst, src, count, samples, weights, taps, 0);
      break;
  }
  if (k < count) channelRowWide3Sse2(dst + 3 * k, src, count - k, samples + k, weights, taps);
}

#undef ZELMAR_INLINE

}  // namespace zelmar
