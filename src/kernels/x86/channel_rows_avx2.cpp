// SPDX-License-Identifier: MIT
// AVX2 twins of the row kernels for pixels of 1 and 2 bytes with 2, 4, any
// even count up to 16 or a multiple of 8 taps (the linear and cubic
// enlargements, the widened kernels of a shrink): eight or sixteen
// destination pixels per step, the last few and other tap counts through
// the SSE2 forms. And the centred bilinear copy of 1- and 2-byte pixels.
// Those of 3 bytes are in channel_rows3_avx2.cpp.
//
// No load reads a byte the samples do not name, or lies between two named
// ones (every byte from one named tap to another is the row's): a pixel's
// taps exactly, or a wider load or window that ends at or below the last
// sample's last tap. Weights are read exactly a phase's words. pmaddwd of
// zero-extended bytes with the signed weights is exact, and the rows whose
// phases repeat keep their weights in registers (the 1-byte windowed rows
// in a small cache of the patterns a row cycles through).
//
// Compiled with -mavx2 and reached only after the CPU check: no vector
// constants at namespace scope.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/x86/avx2_sums.h"

namespace zelmar {

namespace {

inline int32_t bytes16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline int32_t bytes32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// Four 4-byte loads into one register, a in the lowest lane.
inline __m128i four32(const void* a, const void* b, const void* c, const void* d) {
  __m128i v = _mm_cvtsi32_si128(bytes32(a));
  v = _mm_insert_epi32(v, bytes32(b), 1);
  v = _mm_insert_epi32(v, bytes32(c), 2);
  return _mm_insert_epi32(v, bytes32(d), 3);
}
// Two 8-byte loads into one register, a in the low half.
inline __m128i two64(const void* a, const void* b) {
  const __m128i low = _mm_loadl_epi64(static_cast<const __m128i*>(a));
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), static_cast<const double*>(b)));
}
inline __m256i halves(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The sums of eight destination pixels: for one channel, pixels 0..7 in
// order in v[0]; for two, [c0 c1] of pixels 0 1 | 4 5 in v[0] and of
// 2 3 | 6 7 in v[1], the order the 32-bit packs of the two put back.
struct Sums8 {
  __m256i v[2];
};

struct Taps {
  const uint8_t* src;
  const RowSample* s;
  const int16_t* w;
  template <int C>
  const uint8_t* pixel(int i) const {
    return src + C * std::ptrdiff_t(s[i].pixel);
  }
  const int16_t* phase(int i) const { return w + s[i].weights; }
};

// The weight registers of a row's groups, kept for the last few phase
// patterns: at ratios like 2/3 or 9/16 the phases repeat every few pixels
// but not within one group, so consecutive groups differ while the row
// cycles through a handful of patterns, and each is built once. Each entry
// remembers the entry that followed it, so a periodic row costs one
// comparison per group; where the expected entry misses (the pattern has
// drifted as the truncated step accumulates) it is rebuilt in place. A row
// whose patterns keep missing stops searching the others. Callers compare
// with the group before in registers first, so that rows repeating every
// group (2x, 4x) keep the cost of a single held set.
template <int kKeys, int kValues, int kEntries = 8>
class HeldWeights {
 public:
  // The registers for the group whose phase vectors are keys, made by
  // build(values) where no entry holds them.
  template <typename Build>
  const __m256i* find(const __m256i* keys, Build&& build) {
    const int expected = last_ < 0 ? -1 : next_[last_];
    if (expected >= 0 && matches(expected, keys)) return follow(expected);
    if (misses_ < kGiveUp)
      for (int e = 0; e < filled_; ++e)
        if (e != expected && matches(e, keys)) {
          misses_ = 0;
          return follow(e);
        }
    misses_ += misses_ < kGiveUp;
    int e = expected;
    if (e < 0) {
      e = filled_ < kEntries ? filled_++ : victim_;
      victim_ = (victim_ + 1) % kEntries;
      next_[e] = -1;
    }
    for (int i = 0; i < kKeys; ++i) keys_[e][i] = keys[i];
    build(values_[e]);
    return follow(e);
  }

 private:
  static constexpr int kGiveUp = 2 * kEntries;
  bool matches(int e, const __m256i* keys) const {
    __m256i equal = _mm256_cmpeq_epi32(keys[0], keys_[e][0]);
    for (int i = 1; i < kKeys; ++i)
      equal = _mm256_and_si256(equal, _mm256_cmpeq_epi32(keys[i], keys_[e][i]));
    return _mm256_movemask_epi8(equal) == -1;
  }
  const __m256i* follow(int e) {
    if (last_ >= 0) next_[last_] = e;
    last_ = e;
    return values_[e];
  }
  __m256i keys_[kEntries][kKeys];
  __m256i values_[kEntries][kValues];
  int next_[kEntries];
  int filled_ = 0, victim_ = 0, last_ = -1, misses_ = 0;
};

inline bool allEqual(__m256i a, __m256i b) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1;
}

inline Sums8 sums1Taps2(const Taps& t) {
  __m128i bytes = _mm_cvtsi32_si128(bytes16(t.pixel<1>(0)));
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(1)), 1);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(2)), 2);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(3)), 3);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(4)), 4);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(5)), 5);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(6)), 6);
  bytes = _mm_insert_epi16(bytes, bytes16(t.pixel<1>(7)), 7);
  const __m256i weights = halves(four32(t.phase(0), t.phase(1), t.phase(2), t.phase(3)),
                                 four32(t.phase(4), t.phase(5), t.phase(6), t.phase(7)));
  return {{_mm256_madd_epi16(_mm256_cvtepu8_epi16(bytes), weights)}};
}

inline Sums8 sums1Taps4(const Taps& t) {
  // Pixels 0 1 | 4 5 and 2 3 | 6 7, so that the horizontal add of their
  // pair sums gives 0 1 2 3 | 4 5 6 7.
  auto pairSums = [&](int a, int b, int c, int d) {
    const __m128i bytes = four32(t.pixel<1>(a), t.pixel<1>(b), t.pixel<1>(c), t.pixel<1>(d));
    const __m256i weights = halves(two64(t.phase(a), t.phase(b)), two64(t.phase(c), t.phase(d)));
    return _mm256_madd_epi16(_mm256_cvtepu8_epi16(bytes), weights);
  };
  return {{_mm256_hadd_epi32(pairSums(0, 1, 4, 5), pairSums(2, 3, 6, 7))}};
}

// Words a0 a1 b0 b1 of two-byte taps as a0 b0 a1 b1, in each half of
// every 128-bit lane: each channel's two taps side by side.
inline __m256i pairChannels(__m256i words) {
  const __m256i order = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1,
                                         4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
  return _mm256_shuffle_epi8(words, order);
}
// Each 32-bit word of four twice: w0 w0 w1 w1 | w2 w2 w3 w3.
inline __m256i doubled(__m128i words) {
  return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(words),
                                     _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
}

// Eight pixels of sums into bytes (>> 14, saturated to words and then
// bytes) or 12.4 lanes (>> 10, saturated to words).
template <int C, bool kWide>
inline void store8(void* out, const Sums8& s, __m256i start) {
  auto shifted = [&](__m256i v) {
    return kWide ? _mm256_srai_epi32(_mm256_add_epi32(v, start), kWideRowShift)
                 : _mm256_srai_epi32(_mm256_add_epi32(v, start), 14);
  };
  if (C == 1) {
    // Words 0 1 2 3 0 1 2 3 | 4 5 6 7 4 5 6 7, the first of each half together.
    const __m256i packed = _mm256_packs_epi32(shifted(s.v[0]), shifted(s.v[0]));
    const __m128i words = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
    if (kWide)
      _mm_storeu_si128(static_cast<__m128i*>(out), words);
    else
      _mm_storel_epi64(static_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  } else {
    const __m256i words = _mm256_packs_epi32(shifted(s.v[0]), shifted(s.v[1]));
    if (kWide) {
      _mm256_storeu_si256(static_cast<__m256i*>(out), words);
    } else {
      const __m256i bytes = _mm256_packus_epi16(words, words);
      _mm_storeu_si128(static_cast<__m128i*>(out),
                       _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
    }
  }
}

// The kernel over groups of eight pixels; the rest through the SSE2 form.
template <int C, bool kWide, Sums8 (*kSums)(const Taps&)>
void rowInEights(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                 const int16_t* weights, int32_t taps, int32_t half) {
  constexpr int32_t kOutBytes = kWide ? 2 * C : C;
  auto* out = static_cast<uint8_t*>(dst);
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  int32_t k = 0;
  for (; k + 8 <= count; k += 8)
    store8<C, kWide>(out + k * kOutBytes, kSums({src, samples + k, weights}), start);
  if (k == count) return;
  uint8_t* rest = out + k * kOutBytes;
  if (kWide)
    (C == 1 ? channelRowWide1Sse2 : channelRowWide2Sse2)(reinterpret_cast<int16_t*>(rest), src,
                                                         count - k, samples + k, weights, taps);
  else
    (C == 1 ? channelRow1Sse2 : channelRow2Sse2)(rest, src, count - k, samples + k, weights, taps,
                                                 half);
}

// Exactly N bytes (2, 4, 6, 8 or 12) from p, the rest of the register zero.
template <int N>
inline __m128i exactBytes(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  if constexpr (N == 2) return _mm_cvtsi32_si128(bytes16(b));
  if constexpr (N == 4) return _mm_cvtsi32_si128(bytes32(b));
  if constexpr (N == 6) return _mm_insert_epi16(_mm_cvtsi32_si128(bytes32(b)), bytes16(b + 4), 2);
  if constexpr (N == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  // A masked load reads (and faults on) the lanes it keeps alone.
  if constexpr (N == 12)
    return _mm_maskload_epi32(reinterpret_cast<const int*>(b), _mm_setr_epi32(-1, -1, -1, 0));
  static_assert(N == 2 || N == 4 || N == 6 || N == 8 || N == 12, "no such exact load");
  return _mm_setzero_si128();
}

// Rows of 6, 8, 10 ... taps (even counts), as shrinking reads them: eight
// taps per multiply-add. The weights of the last 2, 4 or 6 are loaded
// exactly, the rest of their register zero, and so are their taps unless
// eight taps lie below the row's last named one (kMasked: every byte from
// one named tap to another is the row's), where the eight are loaded and
// the zero weights drop the taps past the last. For one channel, two
// pixels (a and a + 4) per register, their partial sums added across by
// interleaves and adds (cheaper than horizontal adds); for two channels, one pixel per register,
// its taps paired by channel. Rows of at most 8 taps may keep their weights in registers (kHeld:
// held, as heldEights lays them out).
template <int32_t kTaps>
inline void heldEights(const Taps& t, int C, __m256i held[8]) {
  static_assert(kTaps > 0 && kTaps <= 8, "one eight of weights");
  auto phase = [&](int i) {
    if constexpr (kTaps == 8)
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.phase(i)));
    else
      return exactBytes<2 * kTaps>(t.phase(i));
  };
  if (C == 1)
    for (int a = 0; a < 4; ++a) held[a] = halves(phase(a), phase(a + 4));
  else
    for (int i = 0; i < 8; ++i) held[i] = doubled(phase(i));
}

template <int32_t kTaps, bool kMasked, bool kHeld = false>
inline Sums8 sums1Eights(const Taps& t, int32_t taps, const __m256i* held = nullptr) {
  const int32_t n = kTaps ? kTaps : taps;
  constexpr int32_t kRest = kTaps % 8;
  __m256i acc[4];
  for (int a = 0; a < 4; ++a) {
    const uint8_t* p = t.pixel<1>(a);
    const uint8_t* q = t.pixel<1>(a + 4);
    const int16_t* v = t.phase(a);
    const int16_t* w = t.phase(a + 4);
    acc[a] = _mm256_setzero_si256();
    int32_t j = 0;
    for (; j + 8 <= n; j += 8)
      acc[a] = _mm256_add_epi32(
          acc[a], _mm256_madd_epi16(
                      _mm256_cvtepu8_epi16(two64(p + j, q + j)),
                      kHeld ? held[a]
                            : halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + j)))));
    if constexpr (kRest != 0 && kMasked)
      acc[a] = _mm256_add_epi32(
          acc[a], _mm256_madd_epi16(
                      _mm256_cvtepu8_epi16(two64(p + j, q + j)),
                      kHeld ? held[a]
                            : halves(exactBytes<2 * kRest>(v + j), exactBytes<2 * kRest>(w + j))));
    else if constexpr (kRest != 0)
      acc[a] = _mm256_add_epi32(
          acc[a], _mm256_madd_epi16(
                      _mm256_cvtepu8_epi16(
                          _mm_unpacklo_epi64(exactBytes<kRest>(p + j), exactBytes<kRest>(q + j))),
                      kHeld ? held[a]
                            : halves(exactBytes<2 * kRest>(v + j), exactBytes<2 * kRest>(w + j))));
  }
  // Partial sums of pixels 0, 1 and of 2, 3 interleaved and added, then
  // the two halves of each: the sums of 0 1 2 3 | 4 5 6 7.
  const __m256i t0 = _mm256_add_epi32(_mm256_unpacklo_epi32(acc[0], acc[1]),
                                      _mm256_unpackhi_epi32(acc[0], acc[1]));
  const __m256i t1 = _mm256_add_epi32(_mm256_unpacklo_epi32(acc[2], acc[3]),
                                      _mm256_unpackhi_epi32(acc[2], acc[3]));
  return {{_mm256_add_epi32(_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1))}};
}

template <int32_t kTaps, bool kMasked, bool kHeld = false>
inline Sums8 sums2Eights(const Taps& t, int32_t taps, const __m256i* held = nullptr) {
  const int32_t n = kTaps ? kTaps : taps;
  constexpr int32_t kRest = kTaps % 8;
  // [c0 c1 c0 c1 | c0 c1 c0 c1] partial sums of one pixel.
  auto pixel = [&](int i) {
    const uint8_t* p = t.pixel<2>(i);
    const int16_t* w = t.phase(i);
    __m256i acc = _mm256_setzero_si256();
    int32_t j = 0;
    for (; j + 8 <= n; j += 8)
      acc = _mm256_add_epi32(
          acc,
          _mm256_madd_epi16(
              pairChannels(_mm256_cvtepu8_epi16(
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * j)))),
              kHeld ? held[i] : doubled(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + j)))));
    if constexpr (kRest != 0 && kMasked)
      acc = _mm256_add_epi32(
          acc, _mm256_madd_epi16(pairChannels(_mm256_cvtepu8_epi16(
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * j)))),
                                 kHeld ? held[i] : doubled(exactBytes<2 * kRest>(w + j))));
    else if constexpr (kRest != 0)
      acc = _mm256_add_epi32(
          acc,
          _mm256_madd_epi16(pairChannels(_mm256_cvtepu8_epi16(exactBytes<2 * kRest>(p + 2 * j))),
                            kHeld ? held[i] : doubled(exactBytes<2 * kRest>(w + j))));
    return acc;
  };
  // Pixels a, b, c, d as [a b | c d], each [c0 c1].
  auto four = [&](int a, int b, int c, int d) {
    auto fold = [](__m256i x, __m256i y) {
      return _mm256_add_epi32(_mm256_unpacklo_epi64(x, y), _mm256_unpackhi_epi64(x, y));
    };
    const __m256i ab = fold(pixel(a), pixel(b)), cd = fold(pixel(c), pixel(d));
    return _mm256_add_epi32(_mm256_permute2x128_si256(ab, cd, 0x20),
                            _mm256_permute2x128_si256(ab, cd, 0x31));
  };
  return {{four(0, 1, 4, 5), four(2, 3, 6, 7)}};
}

template <int C, bool kWide, int32_t kTaps>
void eightsRow(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
               const int16_t* weights, int32_t taps, int32_t half) {
  constexpr int32_t kOutBytes = kWide ? 2 * C : C;
  constexpr int32_t kRounded = (kTaps + 7) / 8 * 8;
  auto* out = static_cast<uint8_t*>(dst);
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  // An eight's taps may be loaded as eight where every first tap of the
  // eight (the even 32-bit lanes of its samples) lies kRounded - kTaps or
  // more below the last sample's: its last tap is named.
  const __m256i limits = _mm256_set1_epi64x(
      int64_t(uint64_t(0x7FFFFFFF) << 32 |
              uint32_t(count > 0 ? samples[count - 1].pixel - (kRounded - kTaps) : 0)));
  // Up to 8 taps, the weights are kept while the phases repeat those of
  // the eight before.
  constexpr bool kHeld = kTaps == 6 || kTaps == 8;
  __m256i heldPhases = _mm256_set1_epi32(-1);
  __m256i held[8] = {};
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const Taps t{src, samples + k, weights};
    if constexpr (kHeld) {
      const __m256i phases = _mm256_castps_si256(
          _mm256_shuffle_ps(_mm256_castsi256_ps(load256(t.s)),
                            _mm256_castsi256_ps(load256(t.s + 4)), _MM_SHUFFLE(3, 1, 3, 1)));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(phases, heldPhases)) != -1) {
        heldPhases = phases;
        heldEights<kTaps>(t, C, held);
      }
    }
    bool masked = false;
    if (kTaps % 8 != 0) {
      __m256i m = _mm256_max_epi32(load256(t.s), load256(t.s + 4));
      m = _mm256_max_epi32(m, _mm256_permute2x128_si256(m, m, 1));
      m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
      masked = _mm256_movemask_epi8(_mm256_cmpgt_epi32(m, limits)) == 0;
    }
    if (masked)
      store8<C, kWide>(out + k * kOutBytes,
                       C == 1 ? sums1Eights<kTaps, true, kHeld>(t, taps, held)
                              : sums2Eights<kTaps, true, kHeld>(t, taps, held),
                       start);
    else
      store8<C, kWide>(out + k * kOutBytes,
                       C == 1 ? sums1Eights<kTaps, false, kHeld>(t, taps, held)
                              : sums2Eights<kTaps, false, kHeld>(t, taps, held),
                       start);
  }
  if (k == count) return;
  uint8_t* rest = out + k * kOutBytes;
  if (kWide)
    (C == 1 ? channelRowWide1Sse2 : channelRowWide2Sse2)(reinterpret_cast<int16_t*>(rest), src,
                                                         count - k, samples + k, weights, taps);
  else
    (C == 1 ? channelRow1Sse2 : channelRow2Sse2)(rest, src, count - k, samples + k, weights, taps,
                                                 half);
}

// One-byte pixels with 6 taps, as a shrink by up to about 3 reads
// them: where pixels 0..3 have their taps within 16 bytes of pixel 0's and
// pixels 4..7 within 16 of pixel 4's, byte shuffles of the two windows give
// each pair of taps of all eight pixels in one register, in pixel order, so
// that their sums add vertically rather than across. Their weights are
// the pairs of heldEights' registers transposed, kept per phase pattern in
// a HeldWeights cache. Other groups go as eightsRow takes them. The
// windows are loaded only below the last sample's last tap.
template <int32_t kTaps, bool kWide>
void windowedEights1(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t half) {
  // With 8 taps, the pixels' own loads (sums1Eights) measured faster.
  static_assert(kTaps == 6 || kTaps == 8, "the windows hold the taps of 6- and 8-tap rows");
  constexpr int32_t kPairs = kTaps / 2;
  constexpr int32_t kOutBytes = kWide ? 2 : 1;
  auto* out = static_cast<uint8_t*>(dst);
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  const int64_t end = count > 0 ? int64_t(samples[count - 1].pixel) + kTaps : 0;
  // As eightsRow: an eight's taps may be loaded as eight where they lie
  // below the last sample's.
  const __m256i limits =
      _mm256_set1_epi64x(int64_t(uint64_t(0x7FFFFFFF) << 32 |
                                 uint32_t(count > 0 ? samples[count - 1].pixel - (8 - kTaps) : 0)));
  const __m256i widest = _mm256_set1_epi32(16 - kTaps);
  const __m256i nextPair = _mm256_set1_epi16(2);
  HeldWeights<1, 4> cache;
  __m256i heldPhases = _mm256_set1_epi32(-1);
  __m256i loaded[4] = {};          // as heldEights lays them out: pixel a | a + 4
  const __m256i* pairs = nullptr;  // pair j of taps of pixels 0..3 | 4..7
  bool heldLoaded = false;
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const Taps t{src, samples + k, weights};
    const __m256 s0 = _mm256_castsi256_ps(load256(t.s)), s1 = _mm256_castsi256_ps(load256(t.s + 4));
    const __m256i phases = _mm256_castps_si256(_mm256_shuffle_ps(s0, s1, _MM_SHUFFLE(3, 1, 3, 1)));
    if (!allEqual(phases, heldPhases)) {
      heldPhases = phases;
      heldLoaded = false;
      pairs = nullptr;
    }
    // First taps in pixel order, less pixel 0's in the low lane and pixel
    // 4's in the high (wrapping below).
    const __m256i pixels = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(s0, s1, _MM_SHUFFLE(2, 0, 2, 0))),
        _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i d = _mm256_sub_epi32(pixels, _mm256_shuffle_epi32(pixels, 0));
    const int64_t p0 = t.s[0].pixel, p4 = t.s[4].pixel;
    Sums8 sums;
    if (std::max(p0, p4) + 16 <= end && allEqual(_mm256_max_epu32(d, widest), widest)) {
      if (!pairs)
        pairs = cache.find(&phases, [&](__m256i* values) {
          __m256i a[4];
          heldEights<kTaps>(t, 1, a);
          const __m256i t0 = _mm256_unpacklo_epi32(a[0], a[1]);
          const __m256i t1 = _mm256_unpacklo_epi32(a[2], a[3]);
          const __m256i t2 = _mm256_unpackhi_epi32(a[0], a[1]);
          const __m256i t3 = _mm256_unpackhi_epi32(a[2], a[3]);
          values[0] = _mm256_unpacklo_epi64(t0, t1);
          values[1] = _mm256_unpackhi_epi64(t0, t1);
          values[2] = _mm256_unpacklo_epi64(t2, t3);
          values[3] = _mm256_unpackhi_epi64(t2, t3);
        });
      const __m256i window =
          halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.pixel<1>(0))),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.pixel<1>(4))));
      // Each offset d as the two words d d, their high bytes zero, then
      // one pair of taps on.
      const __m256i dd = _mm256_add_epi32(_mm256_or_si256(d, _mm256_slli_epi32(d, 16)),
                                          _mm256_set1_epi32(int32_t(0x80018000)));
      __m256i acc = _mm256_madd_epi16(_mm256_shuffle_epi8(window, dd), pairs[0]);
      __m256i at = dd;
      for (int32_t j = 1; j < kPairs; ++j) {
        at = _mm256_add_epi16(at, nextPair);
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(window, at), pairs[j]));
      }
      sums = {{acc}};
    } else {
      if (!heldLoaded) {
        heldLoaded = true;
        heldEights<kTaps>(t, 1, loaded);
      }
      bool masked = false;
      if (kTaps % 8 != 0) {
        __m256i m = _mm256_max_epi32(load256(t.s), load256(t.s + 4));
        m = _mm256_max_epi32(m, _mm256_permute2x128_si256(m, m, 1));
        m = _mm256_max_epi32(m, _mm256_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
        masked = _mm256_movemask_epi8(_mm256_cmpgt_epi32(m, limits)) == 0;
      }
      sums = masked ? sums1Eights<kTaps, true, true>(t, kTaps, loaded)
                    : sums1Eights<kTaps, false, true>(t, kTaps, loaded);
    }
    store8<1, kWide>(out + k * kOutBytes, sums, start);
  }
  if (k == count) return;
  uint8_t* rest = out + k * kOutBytes;
  if (kWide)
    channelRowWide1Sse2(reinterpret_cast<int16_t*>(rest), src, count - k, samples + k, weights,
                        kTaps);
  else
    channelRow1Sse2(rest, src, count - k, samples + k, weights, kTaps, half);
}

// Even counts up to 16 and multiples of 8 through the rows of eights, the
// rest through the SSE2 form.
template <int C, bool kWide>
void otherTaps(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
               const int16_t* weights, int32_t taps, int32_t half) {
  switch (taps) {
    case 6:
      if (C == 1) return windowedEights1<6, kWide>(dst, src, count, samples, weights, half);
      return eightsRow<C, kWide, 6>(dst, src, count, samples, weights, taps, half);
    case 8:
      return eightsRow<C, kWide, 8>(dst, src, count, samples, weights, taps, half);
    case 10:
      return eightsRow<C, kWide, 10>(dst, src, count, samples, weights, taps, half);
    case 12:
      return eightsRow<C, kWide, 12>(dst, src, count, samples, weights, taps, half);
    case 14:
      return eightsRow<C, kWide, 14>(dst, src, count, samples, weights, taps, half);
    case 16:
      return eightsRow<C, kWide, 16>(dst, src, count, samples, weights, taps, half);
  }
  if (taps % 8 == 0) return eightsRow<C, kWide, 0>(dst, src, count, samples, weights, taps, half);
  if (kWide)
    (C == 1 ? channelRowWide1Sse2 : channelRowWide2Sse2)(static_cast<int16_t*>(dst), src, count,
                                                         samples, weights, taps);
  else
    (C == 1 ? channelRow1Sse2 : channelRow2Sse2)(static_cast<uint8_t*>(dst), src, count, samples,
                                                 weights, taps, half);
}

// Two-byte pixels with 2 or 4 taps, eight at a time, the weights kept in
// registers while the phases repeat those of the eight before (a period
// dividing 8, as in 2x and 4x); pixel a's with pixel a + 4's.
template <int32_t T, bool kWide>
void heldRow2(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
              const int16_t* weights, int32_t half) {
  constexpr int32_t kOutBytes = kWide ? 4 : 2;
  auto* out = static_cast<uint8_t*>(dst);
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  __m256i heldPhases = _mm256_set1_epi32(-1);
  __m256i held[4] = {};
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const Taps t{src, samples + k, weights};
    const __m256i phases = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(load256(t.s)), _mm256_castsi256_ps(load256(t.s + 4)),
                          _MM_SHUFFLE(3, 1, 3, 1)));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(phases, heldPhases)) != -1) {
      heldPhases = phases;
      if (T == 4) {
        for (int a = 0; a < 4; ++a) held[a] = doubled(two64(t.phase(a), t.phase(a + 4)));
      } else {
        held[0] = doubled(four32(t.phase(0), t.phase(1), t.phase(4), t.phase(5)));
        held[1] = doubled(four32(t.phase(2), t.phase(3), t.phase(6), t.phase(7)));
      }
    }
    Sums8 sums;
    if (T == 4) {
      auto pixelPair = [&](int a) {
        const __m128i bytes = two64(t.pixel<2>(a), t.pixel<2>(a + 4));
        return _mm256_madd_epi16(pairChannels(_mm256_cvtepu8_epi16(bytes)), held[a]);
      };
      auto fold = [](__m256i a, __m256i b) {
        return _mm256_add_epi32(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
      };
      sums = {{fold(pixelPair(0), pixelPair(1)), fold(pixelPair(2), pixelPair(3))}};
    } else {
      auto four = [&](int a, int b, int c, int d, int g) {
        const __m128i bytes = four32(t.pixel<2>(a), t.pixel<2>(b), t.pixel<2>(c), t.pixel<2>(d));
        return _mm256_madd_epi16(pairChannels(_mm256_cvtepu8_epi16(bytes)), held[g]);
      };
      sums = {{four(0, 1, 4, 5, 0), four(2, 3, 6, 7, 1)}};
    }
    store8<2, kWide>(out + k * kOutBytes, sums, start);
  }
  if (k == count) return;
  uint8_t* rest = out + k * kOutBytes;
  if (kWide)
    channelRowWide2Sse2(reinterpret_cast<int16_t*>(rest), src, count - k, samples + k, weights, T);
  else
    channelRow2Sse2(rest, src, count - k, samples + k, weights, T, half);
}

// One-byte pixels with few taps, as an enlargement reads them: sixteen
// destination pixels whose taps all lie within 16 bytes of the first one's
// are cut from one window of the row by byte shuffles, rather than loaded
// pixel by pixel, and their weights are kept in a HeldWeights cache, built
// once per phase pattern (at 2x and 4x one pattern; at 2/3 three, which
// drift now and then). Groups that spread wider go pixel by pixel. The
// window is loaded only below the last sample's last tap: every byte from
// one named tap to another is the row's.
//
// The pixels stay in the order one shuffle of their samples gives, 0 1 4 5
// | 2 3 6 7 (and 8 more), until the store: taps 0, 1 (and 2, 3) of eight
// pixels fill one register, so their sums need no horizontal adds.
template <int32_t T, bool kWide>
void windowedRow1(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                  const int16_t* weights, int32_t half) {
  static_assert(T == 2 || T == 4, "the window holds the taps of 2- and 4-tap rows");
  constexpr Sums8 (*kPixelByPixel)(const Taps&) = T == 2 ? sums1Taps2 : sums1Taps4;
  constexpr int32_t kOutBytes = kWide ? 2 : 1;
  auto* out = static_cast<uint8_t*>(dst);
  const __m256i start = _mm256_set1_epi32(kWide ? kWideRowHalf : half);
  const int64_t end = count > 0 ? int64_t(samples[count - 1].pixel) + T : 0;
  // Words j and j + 1 of a pixel's taps: bytes d + j and d + j + 1 of the
  // window, their high bytes zero.
  const __m256i taps01 = _mm256_set1_epi32(int32_t(0x80018000));
  const __m256i taps23 = _mm256_set1_epi32(int32_t(0x80038002));
  const __m256i widest = _mm256_set1_epi32(16 - T);
  // The first (even) or second (odd) words of eight samples.
  auto words = [](__m256i a, __m256i b, bool second) {
    const __m256 x = _mm256_castsi256_ps(a), y = _mm256_castsi256_ps(b);
    return _mm256_castps_si256(second ? _mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))
                                      : _mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
  };
  // Per eight pixels: the weight pairs of taps 0, 1 (and 2, 3).
  HeldWeights<2, 2 * (T / 2)> cache;
  __m256i heldPhases[2] = {_mm256_set1_epi32(-1), _mm256_set1_epi32(-1)};
  const __m256i* held = nullptr;
  int32_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const RowSample* s = samples + k;
    const int64_t first = s[0].pixel;
    if (first + 16 > end) break;
    const __m256i s0 = load256(s), s1 = load256(s + 4), s2 = load256(s + 8), s3 = load256(s + 12);
    const __m256i base = _mm256_set1_epi32(int32_t(first));
    const __m256i d[2] = {_mm256_sub_epi32(words(s0, s1, false), base),
                          _mm256_sub_epi32(words(s2, s3, false), base)};
    const __m256i inside =
        _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(d[0], widest), widest),
                         _mm256_cmpeq_epi32(_mm256_max_epu32(d[1], widest), widest));
    if (_mm256_movemask_epi8(inside) != -1) {
      for (int32_t h = 0; h < 16; h += 8)
        store8<1, kWide>(out + (k + h) * kOutBytes, kPixelByPixel({src, s + h, weights}), start);
      continue;
    }
    const __m256i phases[2] = {words(s0, s1, true), words(s2, s3, true)};
    if (!allEqual(phases[0], heldPhases[0]) || !allEqual(phases[1], heldPhases[1])) {
      heldPhases[0] = phases[0];
      heldPhases[1] = phases[1];
      held = cache.find(phases, [&](__m256i* values) {
        for (int g = 0; g < 2; ++g) {
          auto at = [&](int i) { return weights + s[8 * g + i].weights; };
          if (T == 4) {
            // Each pixel's four weights whole, pixels 0 1 | 2 3 and 4 5 | 6 7,
            // then their pairs of taps 0, 1 and 2, 3 as 0 1 4 5 | 2 3 6 7.
            const __m256 a = _mm256_castsi256_ps(halves(two64(at(0), at(1)), two64(at(2), at(3))));
            const __m256 b = _mm256_castsi256_ps(halves(two64(at(4), at(5)), two64(at(6), at(7))));
            values[2 * g] = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            values[2 * g + 1] =
                _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
          } else {
            values[g] =
                halves(four32(at(0), at(1), at(4), at(5)), four32(at(2), at(3), at(6), at(7)));
          }
        }
      });
    }
    const __m256i window =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + first)));
    __m256i sums[2];
    for (int g = 0; g < 2; ++g) {
      // Each offset d as the two words d d, then one pair of taps on.
      const __m256i dd = _mm256_or_si256(d[g], _mm256_slli_epi32(d[g], 16));
      sums[g] = _mm256_madd_epi16(_mm256_shuffle_epi8(window, _mm256_add_epi16(dd, taps01)),
                                  held[g * (T / 2)]);
      if (T == 4)
        sums[g] = _mm256_add_epi32(
            sums[g], _mm256_madd_epi16(_mm256_shuffle_epi8(window, _mm256_add_epi16(dd, taps23)),
                                       held[g * 2 + 1]));
    }
    auto shifted = [&](__m256i v) {
      return kWide ? _mm256_srai_epi32(_mm256_add_epi32(v, start), kWideRowShift)
                   : _mm256_srai_epi32(_mm256_add_epi32(v, start), 14);
    };
    // Words 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15: the halves interleaved
    // in pairs give them in order.
    const __m256i packed = _mm256_packs_epi32(shifted(sums[0]), shifted(sums[1]));
    uint8_t* at = out + k * kOutBytes;
    if (kWide) {
      const __m128i low = _mm256_castsi256_si128(packed),
                    high = _mm256_extracti128_si256(packed, 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi32(low, high));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), _mm_unpackhi_epi32(low, high));
    } else {
      const __m256i bytes = _mm256_packus_epi16(packed, packed);
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(at),
          _mm_unpacklo_epi16(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)));
    }
  }
  if (k < count)
    rowInEights<1, kWide, kPixelByPixel>(out + k * kOutBytes, src, count - k, samples + k, weights,
                                         T, half);
}

// --- The centred bilinear copy ----------------------------------------------
// An enlargement's pixels read few columns: where the columns c and c + 1
// of a group (sixteen one-byte pixels, or four two-byte ones per 128-bit
// lane) lie within 16 bytes of the group's first, byte shuffles of one
// window per row (per lane) place them, each byte in the high half of a
// 16-bit lane, and the blends are bilinear_avx2.cpp's unsigned high
// multiplies. Groups that spread wider, or whose window would pass the
// last pixel's column c + 1, go through the SSE2 form.

// Columns of four 32.32 positions less base, in the low 32-bit halves of
// 64-bit lanes; wrapping, so that a column below base becomes a huge offset
// that no window holds.
inline __m256i columnOffsets(__m256i positions, int64_t base) {
  return _mm256_srli_epi64(
      _mm256_sub_epi64(positions, _mm256_set1_epi64x(int64_t(uint64_t(base) << 32))), 32);
}
// The low halves of two such registers in order: a0..a3 | b0..b3.
inline __m256i lowHalves(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b),
                                            _MM_SHUFFLE(2, 0, 2, 0))),
      _MM_SHUFFLE(3, 1, 2, 0));
}
// 2 fx of eight positions from their low 32 bits (bits 18..31 one place up).
inline __m256i doubledFx8(__m256i lowBits) {
  return _mm256_and_si256(_mm256_srli_epi32(lowBits, 17), _mm256_set1_epi32(0x7FFE));
}
inline bool allAtMost(__m256i v, __m256i limit) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(v, limit), limit)) == -1;
}

struct CentredWeights {
  __m256i upper, lower;  // 4 (16384 - fy) and 4 fy
};

// The bytes (v + 64) >> 7 of the blends of both rows' shuffled columns.
template <bool kBothRows>
inline __m256i centredBlend(__m256i rowWindow, __m256i lowerWindow, __m256i left, __m256i right,
                            __m256i rightWeights, const CentredWeights& w) {
  const __m256i leftWeights = _mm256_sub_epi16(_mm256_set1_epi16(int16_t(-32768)), rightWeights);
  auto blend = [&](__m256i window) {
    return _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_shuffle_epi8(window, left), leftWeights),
                            _mm256_mulhi_epu16(_mm256_shuffle_epi8(window, right), rightWeights));
  };
  __m256i v = blend(rowWindow);
  if (kBothRows)
    v = _mm256_add_epi16(_mm256_mulhi_epu16(v, w.upper),
                         _mm256_mulhi_epu16(blend(lowerWindow), w.lower));
  return _mm256_mulhrs_epi16(v, _mm256_set1_epi16(256));  // (v + 64) >> 7
}

inline __m256i window16(const uint8_t* p) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m256i windows16(const uint8_t* low, const uint8_t* high) {
  return halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)));
}

template <int C, bool kBothRows>
void centredWindows(uint8_t* dst, const uint8_t* row, const uint8_t* lower, int32_t count,
                    int64_t position, int64_t step, int32_t fy) {
  constexpr int32_t kGroup = C == 1 ? 16 : 8;
  const CentredWeights w{_mm256_set1_epi16(int16_t(uint16_t(4 * (16384 - fy)))),
                         _mm256_set1_epi16(int16_t(uint16_t(4 * fy)))};
  const uint64_t stepBits = uint64_t(step);
  uint64_t pos = uint64_t(position);
  // Every byte up to the last pixel's column c + 1 is the row's.
  const int64_t lastColumn = columnOf(pos + uint64_t(count - 1) * stepBits) + 1;
  // The positions of the group's pixels: 64-bit, four to a register, and
  // their low 32 bits, eight to a register.
  __m256i positions[kGroup / 4], lowBits[kGroup / 8];
  for (int i = 0; i < kGroup / 4; ++i)
    positions[i] = _mm256_setr_epi64x(
        int64_t(pos + (4 * i) * stepBits), int64_t(pos + (4 * i + 1) * stepBits),
        int64_t(pos + (4 * i + 2) * stepBits), int64_t(pos + (4 * i + 3) * stepBits));
  for (int i = 0; i < kGroup / 8; ++i)
    lowBits[i] = _mm256_setr_epi32(int32_t(uint32_t(pos + (8 * i) * stepBits)),
                                   int32_t(uint32_t(pos + (8 * i + 1) * stepBits)),
                                   int32_t(uint32_t(pos + (8 * i + 2) * stepBits)),
                                   int32_t(uint32_t(pos + (8 * i + 3) * stepBits)),
                                   int32_t(uint32_t(pos + (8 * i + 4) * stepBits)),
                                   int32_t(uint32_t(pos + (8 * i + 5) * stepBits)),
                                   int32_t(uint32_t(pos + (8 * i + 6) * stepBits)),
                                   int32_t(uint32_t(pos + (8 * i + 7) * stepBits)));
  const __m256i groupStep = _mm256_set1_epi64x(int64_t(kGroup * stepBits));
  const __m256i groupStepLow = _mm256_set1_epi32(int32_t(uint32_t(kGroup * stepBits)));
  int32_t k = 0;
  for (; k + kGroup <= count; k += kGroup, pos += kGroup * stepBits) {
    const int64_t c0 = columnOf(pos);
    bool done = false;
    if (C == 1) {
      const __m256i d = lowHalves(columnOffsets(positions[0], c0), columnOffsets(positions[1], c0));
      const __m256i e = lowHalves(columnOffsets(positions[2 % (kGroup / 4)], c0),
                                  columnOffsets(positions[3 % (kGroup / 4)], c0));
      const __m256i fourteen = _mm256_set1_epi32(14);
      if (c0 + 15 <= lastColumn && allAtMost(d, fourteen) && allAtMost(e, fourteen)) {
        // Offsets as words, pixel 0..7 | 8..15, then into the high bytes.
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(d, e), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i left = _mm256_or_si256(_mm256_slli_epi16(words, 8), _mm256_set1_epi16(0x80));
        const __m256i right = _mm256_add_epi16(left, _mm256_set1_epi16(0x100));
        const __m256i fx = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(doubledFx8(lowBits[0]), doubledFx8(lowBits[1 % (kGroup / 8)])),
            _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i out =
            centredBlend<kBothRows>(window16(row + c0), window16(lower + c0), left, right, fx, w);
        const __m256i bytes = _mm256_packus_epi16(out, out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
        done = true;
      }
    } else {
      const int64_t c4 = columnOf(pos + 4 * stepBits);
      // Pixels 0..3 against c0, 4..7 against c4.
      const __m256i d = lowHalves(columnOffsets(positions[0], c0), columnOffsets(positions[1], c4));
      if (c4 + 7 <= lastColumn && allAtMost(d, _mm256_set1_epi32(6))) {
        // Bytes 2d, 2d + 1 (left) and 2d + 2, 2d + 3 (right) into high bytes.
        const __m256i low = _mm256_slli_epi32(d, 9);
        const __m256i left = _mm256_add_epi32(_mm256_or_si256(low, _mm256_slli_epi32(low, 16)),
                                              _mm256_set1_epi32(0x01800080));
        const __m256i right = _mm256_add_epi16(left, _mm256_set1_epi16(0x200));
        const __m256i f = doubledFx8(lowBits[0]);
        const __m256i fx = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
        const __m256i out =
            centredBlend<kBothRows>(windows16(row + 2 * c0, row + 2 * c4),
                                    windows16(lower + 2 * c0, lower + 2 * c4), left, right, fx, w);
        const __m256i bytes = _mm256_packus_epi16(out, out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * k),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
        done = true;
      }
    }
    if (!done)
      (C == 1 ? channelBilinearCentred1Sse2 : channelBilinearCentred2Sse2)(
          dst + C * k, row, lower, kGroup, int64_t(pos), step, fy);
    for (__m256i& p : positions) p = _mm256_add_epi64(p, groupStep);
    for (__m256i& l : lowBits) l = _mm256_add_epi32(l, groupStepLow);
  }
  if (k < count)
    (C == 1 ? channelBilinearCentred1Sse2 : channelBilinearCentred2Sse2)(
        dst + C * k, row, lower, count - k, int64_t(pos), step, fy);
}

template <int C>
void centredRow(uint8_t* dst, const uint8_t* row, const uint8_t* lower, int32_t count,
                int64_t position, int64_t step, int32_t fy) {
  if (count <= 0) return;
  if (step <= 0)
    return (C == 1 ? channelBilinearCentred1Sse2 : channelBilinearCentred2Sse2)(
        dst, row, lower, count, position, step, fy);
  if (fy)
    centredWindows<C, true>(dst, row, lower, count, position, step, fy);
  else
    centredWindows<C, false>(dst, row, lower, count, position, step, fy);
}

}  // namespace

void channelRow1Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  if (taps == 2) return windowedRow1<2, false>(dst, src, count, samples, weights, half);
  if (taps == 4) return windowedRow1<4, false>(dst, src, count, samples, weights, half);
  otherTaps<1, false>(dst, src, count, samples, weights, taps, half);
}
void channelRow2Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  if (taps == 2) return heldRow2<2, false>(dst, src, count, samples, weights, half);
  if (taps == 4) return heldRow2<4, false>(dst, src, count, samples, weights, half);
  otherTaps<2, false>(dst, src, count, samples, weights, taps, half);
}
void channelRowWide1Avx2(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                         const int16_t* weights, int32_t taps) {
  if (taps == 2) return windowedRow1<2, true>(dst, src, count, samples, weights, 0);
  if (taps == 4) return windowedRow1<4, true>(dst, src, count, samples, weights, 0);
  otherTaps<1, true>(dst, src, count, samples, weights, taps, 0);
}
void channelRowWide2Avx2(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                         const int16_t* weights, int32_t taps) {
  if (taps == 2) return heldRow2<2, true>(dst, src, count, samples, weights, 0);
  if (taps == 4) return heldRow2<4, true>(dst, src, count, samples, weights, 0);
  otherTaps<2, true>(dst, src, count, samples, weights, taps, 0);
}

void channelBilinearCentred1Avx2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy) {
  centredRow<1>(dst, row, lower, count, position, step, fy);
}
void channelBilinearCentred2Avx2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy) {
  centredRow<2>(dst, row, lower, count, position, step, fy);
}

}  // namespace zelmar
