// SPDX-License-Identifier: MIT
// The 256-bit kernels of the grouped rows of 1- and 2-byte pixels
// (ByteRowGroups): per group of eight output bytes, one 16-byte window of
// the row per lane and per pairsPerWindow tap pairs, each pair's taps cut
// from it by one byte shuffle and weighed by one multiply-add with the
// pair's weights from the record. Nothing is looked up or rearranged per
// row: the records hold the shuffles, the weights and the windows' bases.
// Four groups (two for the 16-bit lanes) are packed and stored together.
//
// Included by each instruction set's file inside its anonymous namespace,
// after it defines addPairProducts(acc, lanes, weightPairs): acc plus the
// sums of the products of the 16-bit pairs (pmaddwd and an addition, or
// one vpdpwssd). Both wrap alike, so every set gives the same bytes.
#pragma once


inline __m256i load256(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline __m256i windows(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The sums of one group from start (its rounding term): kPairs tap pairs,
// kPer to a window; low and high its lanes' bases, weight(m) pair m's
// weights.
template <int C, int kPairs, int kPer, bool kShared, typename Weight>
__attribute__((always_inline)) inline __m256i groupSums(const uint8_t* low, const uint8_t* high,
                                                        __m256i first, __m256i start,
                                                        Weight&& weight) {
  const __m256i nextPair = _mm256_set1_epi8(2 * C);
  __m256i acc = start;
  __m256i window = _mm256_setzero_si256(), shuffle = first;
#pragma GCC unroll 8
  for (int m = 0; m < kPairs; ++m) {
    if (m % kPer == 0) {
      window = kShared ? _mm256_broadcastsi128_si256(
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 2 * C * m)))
                       : windows(low + 2 * C * m, high + 2 * C * m);
      shuffle = first;
    } else {
      shuffle = _mm256_add_epi8(shuffle, nextPair);
    }
    acc = addPairProducts(acc, _mm256_shuffle_epi8(window, shuffle), weight(m));
  }
  return acc;
}

// kPeriodic: every group's shuffle and weights are the first's, held in
// registers, and its bases g.advance bytes on from the group before's.
template <int C, bool kWide, int kPairs, int kPer, bool kPeriodic, bool kShared>
void groupsRow(void* dst, const uint8_t* src, const ByteRowGroups& g, int32_t half) {
  constexpr int32_t kWords = byteGroupWords(2 * kPairs);
  constexpr int32_t kBases = 8 + 8 * kPairs;
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  __m256i held[kPairs];
  __m256i heldFirst = _mm256_setzero_si256();
  if constexpr (kPeriodic) {
    heldFirst = load256(g.records);
    for (int m = 0; m < kPairs; ++m) held[m] = load256(g.records + 8 + 8 * m);
  }
  // The layout's fields in locals: the stores may alias anything, which would
  // have every group reload them.
  const int32_t* const records = g.records;
  const int32_t groups = g.groups;
  const std::ptrdiff_t advance = g.advance;
  const uint8_t* low = src + g.records[kBases];
  const uint8_t* high = src + g.records[kBases + 1];
  auto sums = [&](int32_t i) __attribute__((always_inline)) {
    __m256i v;
    if constexpr (kPeriodic) {
      const std::ptrdiff_t on = std::ptrdiff_t(i) * advance;
      v = groupSums<C, kPairs, kPer, kShared>(low + on, high + on, heldFirst, start,
                                              [&](int m) { return held[m]; });
    } else {
      const int32_t* record = records + std::ptrdiff_t(i) * kWords;
      v = groupSums<C, kPairs, kPer, kShared>(src + record[kBases], src + record[kBases + 1],
                                              load256(record), start,
                                              [&](int m) { return load256(record + 8 + 8 * m); });
    }
    return kWide ? _mm256_srai_epi32(v, kWideRowShift) : _mm256_srai_epi32(v, 14);
  };
  int32_t i = 0;
  if constexpr (kWide) {
    auto* out = static_cast<int16_t*>(dst);
    // Words a0..3 b0..3 | a4..7 b4..7 of two groups, their middle quarters
    // swapped.
    for (; i + 2 <= groups; i += 2)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * i),
                          _mm256_permute4x64_epi64(_mm256_packs_epi32(sums(i), sums(i + 1)), 0xD8));
    if (i < groups) {
      const __m256i words = _mm256_packs_epi32(sums(i), sums(i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i),
                       _mm256_castsi256_si128(_mm256_permute4x64_epi64(words, 0x08)));
    }
  } else {
    auto* out = static_cast<uint8_t*>(dst);
    // Bytes of four groups: the 32-bit quarters a0 b0 c0 d0 | a1 b1 c1 d1
    // (a0: group a's first lane) put in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (; i + 4 <= groups; i += 4) {
      const __m256i ab = _mm256_packs_epi32(sums(i), sums(i + 1));
      const __m256i cd = _mm256_packs_epi32(sums(i + 2), sums(i + 3));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * i),
                          _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd), order));
    }
    for (; i < groups; ++i) {
      const __m256i words = _mm256_packs_epi32(sums(i), sums(i));
      const __m256i bytes = _mm256_packus_epi16(words, words);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * i),
                       _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes),
                                          _mm256_extracti128_si256(bytes, 1)));
    }
  }
}

template <int C, bool kWide, int kPairs, bool kPeriodic>
void byPairsPerWindow(void* dst, const uint8_t* src, const ByteRowGroups& g, int32_t half) {
  // 0: one window of every pair.
  switch (g.pairsPerWindow >= kPairs ? 0 : g.pairsPerWindow) {
    case 1: return groupsRow<C, kWide, kPairs, 1, kPeriodic, false>(dst, src, g, half);
    case 2: return groupsRow<C, kWide, kPairs, (kPairs < 2 ? kPairs : 2), kPeriodic, false>(
        dst, src, g, half);
    case 3: return groupsRow<C, kWide, kPairs, (kPairs < 3 ? kPairs : 3), kPeriodic, false>(
        dst, src, g, half);
    case 4: return groupsRow<C, kWide, kPairs, (kPairs < 4 ? kPairs : 4), kPeriodic, false>(
        dst, src, g, half);
    default:
      if (g.shared) return groupsRow<C, kWide, kPairs, kPairs, kPeriodic, true>(dst, src, g, half);
      return groupsRow<C, kWide, kPairs, kPairs, kPeriodic, false>(dst, src, g, half);
  }
}

template <int C, bool kWide, int kPairs>
void byPeriod(void* dst, const uint8_t* src, const ByteRowGroups& g, int32_t half) {
  if (g.advance)
    byPairsPerWindow<C, kWide, kPairs, true>(dst, src, g, half);
  else
    byPairsPerWindow<C, kWide, kPairs, false>(dst, src, g, half);
}

template <int C, bool kWide>
void byTaps(void* dst, const uint8_t* src, const ByteRowGroups& g, int32_t taps, int32_t half) {
  if (g.groups <= 0) return;
  switch (taps) {
    case 2: return byPeriod<C, kWide, 1>(dst, src, g, half);
    case 4: return byPeriod<C, kWide, 2>(dst, src, g, half);
    case 6: return byPeriod<C, kWide, 3>(dst, src, g, half);
    case 8: return byPeriod<C, kWide, 4>(dst, src, g, half);
    case 10: return byPeriod<C, kWide, 5>(dst, src, g, half);
    case 12: return byPeriod<C, kWide, 6>(dst, src, g, half);
    case 14: return byPeriod<C, kWide, 7>(dst, src, g, half);
    case 16: return byPeriod<C, kWide, 8>(dst, src, g, half);
  }
}
