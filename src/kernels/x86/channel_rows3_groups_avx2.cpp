// SPDX-License-Identifier: MIT
// AVX2 rows of 3-byte pixels from their group layout (channel_row_groups.h):
// eight pixels are three registers of eight channel sums, every lane used,
// where a pixel a register half leaves a quarter of the multiply-adds on
// zeros. A register's halves come from a 32-byte load whose dwords are
// moved to them, or from two 16-byte windows; one byte shuffle per pair of
// taps puts each lane's two bytes beside each other as 16-bit lanes for the
// multiply-add against that lane's own weight pair. The loads and shuffles,
// not the arithmetic, are what these rows run short of: a row whose groups
// are all alike keeps its shuffles in registers, and if its pixels share
// one phase, its weight pairs as well.
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/channel_row_groups.h"
#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

#define ZELMAR_INLINE inline __attribute__((always_inline))

ZELMAR_INLINE __m256i window(const uint8_t* low, const uint8_t* high) {
  // The high half as a broadcast load and a blend: no shuffle-port insert.
  return _mm256_blend_epi32(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high))), 0xF0);
}

// What register r of a group reads, from the group's layout.
struct RegisterLayout {
  __m256i mask, nextMask, move;
  int32_t low, high;
  const __m256i* weights;
};

ZELMAR_INLINE RegisterLayout registerLayout(const uint8_t* layout, int32_t r, int32_t pairs) {
  const auto* starts = reinterpret_cast<const int32_t*>(layout);
  RegisterLayout out;
  out.mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(layout + 32) + r);
  out.nextMask = _mm256_add_epi8(out.mask, _mm256_set1_epi8(6));
  out.move = _mm256_load_si256(reinterpret_cast<const __m256i*>(layout + 128) + r);
  out.low = starts[2 * r];
  out.high = starts[2 * r + 1];
  out.weights = reinterpret_cast<const __m256i*>(layout + 224) + r * pairs;
  return out;
}

// The sums of a register: a 32-byte load with its dwords moved to the
// halves, or two 16-byte windows, each serving one or two pairs.
template <int kPairs, int kWindowPairs, bool kWideLoads>
ZELMAR_INLINE __m256i registerSums(const uint8_t* base, const RegisterLayout& l,
                                   const __m256i* weights, int32_t pairs, __m256i sum) {
  const int32_t n = kPairs ? kPairs : pairs;
  const uint8_t* low = base + l.low;
  const uint8_t* high = base + l.high;
  for (int32_t q = 0; q < n; q += kWindowPairs) {
    const __m256i t =
        kWideLoads ? _mm256_permutevar8x32_epi32(
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + 6 * q)), l.move)
                   : window(low + 6 * q, high + 6 * q);
    sum = _mm256_add_epi32(
        sum, _mm256_madd_epi16(_mm256_shuffle_epi8(t, l.mask), _mm256_load_si256(weights + q)));
    if (kWindowPairs == 2 && q + 1 < n)
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(t, l.nextMask),
                                                    _mm256_load_si256(weights + q + 1)));
  }
  return sum;
}

// The 24 sums of a group into bytes or wide lanes at out.
template <bool kWide>
ZELMAR_INLINE void storeGroup(void* out, const __m256i* s) {
  if constexpr (kWide) {
    auto* dst = static_cast<int16_t*>(out);
    // Lanes 0..3 of each register, then 4..7: packs of (0, 1) and (2, 2)
    // put in order by their 64-bit quarters.
    const __m256i p01 = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_srai_epi32(s[0], kWideRowShift),
                           _mm256_srai_epi32(s[1], kWideRowShift)),
        0xD8);
    const __m256i shifted2 = _mm256_srai_epi32(s[2], kWideRowShift);
    const __m256i p22 = _mm256_permute4x64_epi64(_mm256_packs_epi32(shifted2, shifted2), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), p01);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm256_castsi256_si128(p22));
  } else {
    auto* dst = static_cast<uint8_t*>(out);
    const __m256i p01 =
        _mm256_packs_epi32(_mm256_srai_epi32(s[0], 14), _mm256_srai_epi32(s[1], 14));
    const __m256i shifted2 = _mm256_srai_epi32(s[2], 14);
    const __m256i p22 = _mm256_packs_epi32(shifted2, shifted2);
    // Dwords [0 low, 1 low, 2 low, 2 low | 0 high, 1 high, 2 high, 2 high]
    // of four bytes each, put in order.
    const __m256i bytes24 = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p22),
                                                        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes24));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(bytes24, 1));
  }
}

// Whether registers 1 and 2 have register 0's weight pairs.
inline bool sameWeights(const RegisterLayout* regs, int32_t pairs) {
  const std::size_t bytes = std::size_t(pairs) * sizeof(__m256i);
  return std::memcmp(regs[1].weights, regs[0].weights, bytes) == 0 &&
         std::memcmp(regs[2].weights, regs[0].weights, bytes) == 0;
}

template <int kPairs, int kWindowPairs, bool kWideLoads, bool kWide>
void groupRows(void* out, const uint8_t* src, const RowSample* samples, const ChannelGroups& g,
               int32_t half) {
  const int32_t pairs = kPairs ? kPairs : g.pairs;
  const std::size_t bytes = channelGroupBytes(2 * pairs);
  const std::size_t outBytes = kWide ? 48 : 24;
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  // weights: the registers' own pairs, or null where every register has
  // those of register 0.
  auto group = [&](int32_t k, const RegisterLayout* regs, const __m256i* weights) {
    const uint8_t* base = src + std::ptrdiff_t(samples[8 * k].pixel) * 3;
    __m256i s[3];
    for (int32_t r = 0; r < 3; ++r)
      s[r] = registerSums<kPairs, kWindowPairs, kWideLoads>(
          base, regs[r], weights ? weights : regs[r].weights, pairs, start);
    storeGroup<kWide>(static_cast<uint8_t*>(out) + std::size_t(k) * outBytes, s);
  };
  if (g.alike) {
    // Every group alike (an exact ratio whose phases repeat within eight
    // pixels): its shuffles and moves stay in registers.
    const uint8_t* layout = g.layout + std::size_t(g.entries[0]) * bytes;
    const RegisterLayout regs[3] = {registerLayout(layout, 0, pairs),
                                    registerLayout(layout, 1, pairs),
                                    registerLayout(layout, 2, pairs)};
    if constexpr (kPairs > 0) {
      // One phase for every pixel (an exact whole ratio): every register
      // has the same weight pairs, which then stay in registers too, in
      // place of a load for each multiply-add.
      if (sameWeights(regs, kPairs)) {
        __m256i weights[kPairs];
        for (int32_t q = 0; q < kPairs; ++q) weights[q] = _mm256_load_si256(regs[0].weights + q);
        for (int32_t k = 0; k < g.groups; ++k) group(k, regs, weights);
        return;
      }
    }
    for (int32_t k = 0; k < g.groups; ++k) group(k, regs, nullptr);
    return;
  }
  for (int32_t k = 0; k < g.groups; ++k) {
    const uint8_t* layout = g.layout + std::size_t(g.entries[k]) * bytes;
    const RegisterLayout regs[3] = {registerLayout(layout, 0, pairs),
                                    registerLayout(layout, 1, pairs),
                                    registerLayout(layout, 2, pairs)};
    group(k, regs, nullptr);
  }
}

template <int kWindowPairs, bool kWideLoads, bool kWide>
void forPairs(void* out, const uint8_t* src, const RowSample* samples, const ChannelGroups& g,
              int32_t half) {
  switch (g.pairs) {
    case 2: return groupRows<2, kWindowPairs, kWideLoads, kWide>(out, src, samples, g, half);
    case 4: return groupRows<4, kWindowPairs, kWideLoads, kWide>(out, src, samples, g, half);
    case 6: return groupRows<6, kWindowPairs, kWideLoads, kWide>(out, src, samples, g, half);
    default: return groupRows<0, kWindowPairs, kWideLoads, kWide>(out, src, samples, g, half);
  }
}

template <bool kWide>
void dispatch(void* out, const uint8_t* src, const RowSample* samples, const ChannelGroups& g,
              int32_t half) {
  const ChannelWindows w = g.windows;
  if (w.pairs == 2 && w.wideLoads) return forPairs<2, true, kWide>(out, src, samples, g, half);
  if (w.pairs == 2) return forPairs<2, false, kWide>(out, src, samples, g, half);
  forPairs<1, true, kWide>(out, src, samples, g, half);
}

}  // namespace

void channelRow3GroupsAvx2(uint8_t* dst, const uint8_t* src, const RowSample* samples,
                           const ChannelGroups& groups, int32_t half) {
  dispatch<false>(dst, src, samples, groups, half);
}

void channelRowWide3GroupsAvx2(int16_t* dst, const uint8_t* src, const RowSample* samples,
                               const ChannelGroups& groups) {
  dispatch<true>(dst, src, samples, groups, 0);
}

#undef ZELMAR_INLINE

}  // namespace zelmar
