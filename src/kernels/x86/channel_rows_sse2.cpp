// SPDX-License-Identifier: MIT
// SSE2 twins of the row kernels for pixels of 1, 2 or 3 bytes: four
// destination pixels per step, the last few through the portable forms; and
// of the centred bilinear copy on 1- and 2-byte pixels, eight per step.
//
// Every load covers exactly the bytes a pixel's taps name (2, 4 or 8 bytes,
// 12 as 8 + 4), and the weights exactly the phase's words, so a row may end
// where its last tap does. pmaddwd of zero-extended bytes with the signed
// weights is exact in 32 bits, and wrapping 32-bit additions in any order
// give the portable form's sum wherever that sum fits 32 bits; the packs
// saturate to words and then to bytes as the portable form clamps.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline __m128i load16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return _mm_cvtsi32_si128(v);
}
inline int32_t bytes16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline __m128i load32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline __m128i load64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store32(void* p, __m128i v) {
  const int32_t out = _mm_cvtsi128_si32(v);
  std::memcpy(p, &out, 4);
}
inline void store64(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }

inline __m128i widenLow(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }
inline __m128i widenHigh(__m128i bytes) { return _mm_unpackhi_epi8(bytes, _mm_setzero_si128()); }
inline __m128i add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }

// Words a0 a1 b0 b1 of two-byte taps a and b (each half of the register)
// as a0 b0 a1 b1: each channel's two taps side by side for one pmaddwd.
inline __m128i pairChannels(__m128i words) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 1, 2, 0)),
                             _MM_SHUFFLE(3, 1, 2, 0));
}
// Each 32-bit weight pair twice: w01 w01 w23 w23 from w01 w23.
inline __m128i doubledPairs(__m128i pairs) { return _mm_unpacklo_epi32(pairs, pairs); }

// The sums of four destination pixels: one register of four sums for one
// channel, two of two pixels' [c0 c1] for two, four of [c0 c1 c2 0] for
// three.
struct Sums4 {
  __m128i v[4];
};

// --- One channel ------------------------------------------------------------

inline Sums4 sums1Taps2(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t) {
  auto taps = [&](int i) { return load16(src + std::ptrdiff_t(s[i].pixel)); };
  auto phase = [&](int i) { return load32(w + s[i].weights); };
  const __m128i bytes = _mm_unpacklo_epi32(_mm_unpacklo_epi16(taps(0), taps(1)),
                                           _mm_unpacklo_epi16(taps(2), taps(3)));
  const __m128i weights = _mm_unpacklo_epi64(_mm_unpacklo_epi32(phase(0), phase(1)),
                                             _mm_unpacklo_epi32(phase(2), phase(3)));
  return {{_mm_madd_epi16(widenLow(bytes), weights)}};
}

// Two registers of two pixels' pair sums [a01 a23 b01 b23] as four sums.
inline __m128i foldQuads(__m128i m01, __m128i m23) {
  const __m128 a = _mm_castsi128_ps(m01), b = _mm_castsi128_ps(m23);
  return add(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
             _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

inline Sums4 sums1Taps4(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t) {
  auto taps = [&](int i) { return load32(src + std::ptrdiff_t(s[i].pixel)); };
  auto phase = [&](int i) { return load64(w + s[i].weights); };
  const __m128i m01 = _mm_madd_epi16(widenLow(_mm_unpacklo_epi32(taps(0), taps(1))),
                                     _mm_unpacklo_epi64(phase(0), phase(1)));
  const __m128i m23 = _mm_madd_epi16(widenLow(_mm_unpacklo_epi32(taps(2), taps(3))),
                                     _mm_unpacklo_epi64(phase(2), phase(3)));
  return {{foldQuads(m01, m23)}};
}

// Partial sums of one pixel over any number of taps, eight at a time and
// then 4, 2 and 1; the four lanes add up to the pixel's sum.
template <int32_t kTaps>
inline __m128i partial1(const uint8_t* p, const int16_t* w, int32_t taps) {
  const int32_t n = kTaps ? kTaps : taps;
  __m128i acc = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 8 <= n; j += 8)
    acc = add(acc, _mm_madd_epi16(widenLow(load64(p + j)), load128(w + j)));
  if (j + 4 <= n) {
    acc = add(acc, _mm_madd_epi16(widenLow(load32(p + j)), load64(w + j)));
    j += 4;
  }
  if (j + 2 <= n) {
    acc = add(acc, _mm_madd_epi16(widenLow(load16(p + j)), load32(w + j)));
    j += 2;
  }
  if (j < n) acc = add(acc, _mm_cvtsi32_si128(int32_t(p[j]) * w[j]));
  return acc;
}

// The lane sums of four registers: a b c d into [sum a, sum b, sum c, sum d].
inline __m128i transposeAdd(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i ab = add(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
  const __m128i cd = add(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
  return add(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

template <int32_t kTaps>
inline Sums4 sums1General(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t taps) {
  auto pixel = [&](int i) {
    return partial1<kTaps>(src + std::ptrdiff_t(s[i].pixel), w + s[i].weights, taps);
  };
  return {{transposeAdd(pixel(0), pixel(1), pixel(2), pixel(3))}};
}

// --- Two channels -----------------------------------------------------------

inline Sums4 sums2Taps2(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t) {
  auto taps = [&](int i) { return load32(src + 2 * std::ptrdiff_t(s[i].pixel)); };
  auto phases = [&](int i) {
    return doubledPairs(_mm_unpacklo_epi32(load32(w + s[i].weights), load32(w + s[i + 1].weights)));
  };
  const __m128i bytes = _mm_unpacklo_epi64(_mm_unpacklo_epi32(taps(0), taps(1)),
                                           _mm_unpacklo_epi32(taps(2), taps(3)));
  return {{_mm_madd_epi16(pairChannels(widenLow(bytes)), phases(0)),
           _mm_madd_epi16(pairChannels(widenHigh(bytes)), phases(2))}};
}

// One pixel's four taps: [c0 c1] of taps 0, 1 and of taps 2, 3.
inline __m128i quad2(const uint8_t* p, const int16_t* w) {
  return _mm_madd_epi16(pairChannels(widenLow(load64(p))), doubledPairs(load64(w)));
}
// Two pixels' [c0 c1 c0 c1] partial sums as [a0 a1 b0 b1].
inline __m128i foldPairs(__m128i a, __m128i b) {
  return add(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

inline Sums4 sums2Taps4(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t) {
  auto pixel = [&](int i) { return quad2(src + 2 * std::ptrdiff_t(s[i].pixel), w + s[i].weights); };
  return {{foldPairs(pixel(0), pixel(1)), foldPairs(pixel(2), pixel(3))}};
}

template <int32_t kTaps>
inline __m128i partial2(const uint8_t* p, const int16_t* w, int32_t taps) {
  const int32_t n = kTaps ? kTaps : taps;
  __m128i acc = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m128i bytes = load128(p + 2 * j), phase = load128(w + j);
    acc = add(
        acc, add(_mm_madd_epi16(pairChannels(widenLow(bytes)), doubledPairs(phase)),
                 _mm_madd_epi16(pairChannels(widenHigh(bytes)), _mm_unpackhi_epi32(phase, phase))));
  }
  if (j + 4 <= n) {
    acc = add(acc, quad2(p + 2 * j, w + j));
    j += 4;
  }
  if (j + 2 <= n) {
    acc = add(acc, _mm_madd_epi16(pairChannels(widenLow(load32(p + 2 * j))),
                                  doubledPairs(load32(w + j))));
    j += 2;
  }
  if (j < n) acc = add(acc, _mm_setr_epi32(p[2 * j] * w[j], p[2 * j + 1] * w[j], 0, 0));
  return acc;
}

template <int32_t kTaps>
inline Sums4 sums2General(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t taps) {
  auto pixel = [&](int i) {
    return partial2<kTaps>(src + 2 * std::ptrdiff_t(s[i].pixel), w + s[i].weights, taps);
  };
  return {{foldPairs(pixel(0), pixel(1)), foldPairs(pixel(2), pixel(3))}};
}

// --- Three channels ---------------------------------------------------------

// Taps a, b of three bytes each (bytes 0..5 of ab) as a0 b0 a1 b1 a2 b2 in
// the low six bytes.
inline __m128i pairTriples(__m128i ab) { return _mm_unpacklo_epi8(ab, _mm_srli_si128(ab, 3)); }
// [w w w 0] of a weight pair word w.
inline __m128i tripledPair(__m128i phase, int pair) {
  const __m128i keep = _mm_setr_epi32(-1, -1, -1, 0);
  return _mm_and_si128(pair == 0 ? _mm_shuffle_epi32(phase, _MM_SHUFFLE(0, 0, 0, 0))
                                 : _mm_shuffle_epi32(phase, _MM_SHUFFLE(1, 1, 1, 1)),
                       keep);
}

// One pixel's four taps (12 bytes, loaded as 8 + 4): [c0 c1 c2 0].
inline __m128i quad3(const uint8_t* p, const int16_t* w) {
  const __m128i bytes = _mm_unpacklo_epi64(load64(p), load32(p + 8));
  const __m128i pairs =
      _mm_unpacklo_epi64(pairTriples(bytes), pairTriples(_mm_srli_si128(bytes, 6)));
  const __m128i phase = load64(w);
  return add(_mm_madd_epi16(widenLow(pairs), tripledPair(phase, 0)),
             _mm_madd_epi16(widenHigh(pairs), tripledPair(phase, 1)));
}

// Two taps (6 bytes, loaded as 4 + 2).
inline __m128i pair3(const uint8_t* p, const int16_t* w) {
  const __m128i bytes = _mm_unpacklo_epi32(load32(p), load16(p + 4));
  return _mm_madd_epi16(widenLow(pairTriples(bytes)), tripledPair(load32(w), 0));
}

template <int32_t kTaps>
inline __m128i pixel3(const uint8_t* p, const int16_t* w, int32_t taps) {
  const int32_t n = kTaps ? kTaps : taps;
  __m128i acc = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) acc = add(acc, quad3(p + 3 * j, w + j));
  if (j + 2 <= n) {
    acc = add(acc, pair3(p + 3 * j, w + j));
    j += 2;
  }
  if (j < n) {
    const uint8_t* t = p + 3 * j;
    acc = add(acc, _mm_setr_epi32(t[0] * w[j], t[1] * w[j], t[2] * w[j], 0));
  }
  return acc;
}

template <int32_t kTaps>
inline Sums4 sums3(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t taps) {
  auto pixel = [&](int i) {
    return pixel3<kTaps>(src + 3 * std::ptrdiff_t(s[i].pixel), w + s[i].weights, taps);
  };
  return {{pixel(0), pixel(1), pixel(2), pixel(3)}};
}

// --- Stores -----------------------------------------------------------------

// Four pixels of sums into bytes (kWide false: >> 14, saturated to words and
// then bytes) or 12.4 lanes (>> 10, saturated to words). Three-byte pixels
// are stored 4 bytes (or 4 lanes) at a time, each store's spare one
// overwritten by the next pixel; more says whether one follows, else the
// last pixel stores its own bytes alone.
template <int C, bool kWide>
inline void store4(void* out, const Sums4& s, __m128i start, bool more) {
  auto shifted = [&](__m128i v) {
    return kWide ? _mm_srai_epi32(add(v, start), kWideRowShift) : _mm_srai_epi32(add(v, start), 14);
  };
  auto* bytes = static_cast<uint8_t*>(out);
  if (C == 1) {
    const __m128i words = _mm_packs_epi32(shifted(s.v[0]), shifted(s.v[0]));
    if (kWide)
      store64(out, words);
    else
      store32(out, _mm_packus_epi16(words, words));
  } else if (C == 2) {
    const __m128i words = _mm_packs_epi32(shifted(s.v[0]), shifted(s.v[1]));
    if (kWide)
      _mm_storeu_si128(static_cast<__m128i*>(out), words);
    else
      store64(out, _mm_packus_epi16(words, words));
  } else {
    const __m128i w01 = _mm_packs_epi32(shifted(s.v[0]), shifted(s.v[1]));
    const __m128i w23 = _mm_packs_epi32(shifted(s.v[2]), shifted(s.v[3]));
    if (kWide) {
      store64(bytes, w01);
      store64(bytes + 6, _mm_unpackhi_epi64(w01, w01));
      store64(bytes + 12, w23);
      const __m128i last = _mm_unpackhi_epi64(w23, w23);
      if (more) {
        store64(bytes + 18, last);
      } else {
        store32(bytes + 18, last);
        const int16_t third = int16_t(_mm_extract_epi16(last, 2));
        std::memcpy(bytes + 22, &third, 2);
      }
    } else {
      const __m128i b = _mm_packus_epi16(w01, w23);
      store32(bytes, b);
      store32(bytes + 3, _mm_srli_si128(b, 4));
      store32(bytes + 6, _mm_srli_si128(b, 8));
      const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(b, 12));
      std::memcpy(bytes + 9, &last, more ? 4 : 3);
    }
  }
}

using ByteRow = void (*)(uint8_t*, const uint8_t*, int32_t, const RowSample*, const int16_t*,
                         int32_t, int32_t);
using WideRow = void (*)(int16_t*, const uint8_t*, int32_t, const RowSample*, const int16_t*,
                         int32_t);

// The kernel over groups of four pixels, the rest through the portable form.
template <int C, bool kWide, typename SumsOf>
void rowInFours(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                const int16_t* weights, int32_t taps, int32_t half, SumsOf sumsOf) {
  constexpr int32_t kOutBytes = kWide ? 2 * C : C;
  auto* out = static_cast<uint8_t*>(dst);
  const __m128i start = _mm_set1_epi32(kWide ? kWideRowHalf : half);
  int32_t k = 0;
  for (; k + 4 <= count; k += 4)
    store4<C, kWide>(out + k * kOutBytes, sumsOf(src, samples + k, weights, taps), start,
                     k + 4 < count);
  if (k == count) return;
  if (kWide) {
    constexpr WideRow kTail[3] = {channelRowWide1Portable, channelRowWide2Portable,
                                  channelRowWide3Portable};
    kTail[C - 1](reinterpret_cast<int16_t*>(out + k * kOutBytes), src, count - k, samples + k,
                 weights, taps);
  } else {
    constexpr ByteRow kTail[3] = {channelRow1Portable, channelRow2Portable, channelRow3Portable};
    kTail[C - 1](out + k * kOutBytes, src, count - k, samples + k, weights, taps, half);
  }
}

// A sums function as a type, so that the loop calls it inline.
template <auto kSums>
struct SumsOf {
  Sums4 operator()(const uint8_t* src, const RowSample* s, const int16_t* w, int32_t taps) const {
    return kSums(src, s, w, taps);
  }
};

template <bool kWide>
void channelRow1(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                 const int16_t* weights, int32_t taps, int32_t half) {
  auto run = [&](auto sumsOf) {
    rowInFours<1, kWide>(dst, src, count, samples, weights, taps, half, sumsOf);
  };
  switch (taps) {
    case 2:
      return run(SumsOf<sums1Taps2>());
    case 4:
      return run(SumsOf<sums1Taps4>());
    case 6:
      return run(SumsOf<sums1General<6>>());
    case 8:
      return run(SumsOf<sums1General<8>>());
    case 12:
      return run(SumsOf<sums1General<12>>());
    case 16:
      return run(SumsOf<sums1General<16>>());
    default:
      return run(SumsOf<sums1General<0>>());
  }
}

template <bool kWide>
void channelRow2(void* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                 const int16_t* weights, int32_t taps, int32_t half) {
  auto run = [&](auto sumsOf) {
    rowInFours<2, kWide>(dst, src, count, samples, weights, taps, half, sumsOf);
  };
  switch (taps) {
    case 2:
      return run(SumsOf<sums2Taps2>());
    case 4:
      return run(SumsOf<sums2Taps4>());
    case 6:
      return run(SumsOf<sums2General<6>>());
    case 8:
      return run(SumsOf<sums2General<8>>());
    case 12:
      return run(SumsOf<sums2General<12>>());
    case 16:
      return run(SumsOf<sums2General<16>>());
    default:
      return run(SumsOf<sums2General<0>>());
  }
}

// --- The centred bilinear copy ----------------------------------------------
// As in bilinear_sse2.cpp: each byte in the high half of a 16-bit lane (256
// times its value) under an unsigned high multiply by twice its 14-bit
// weight gives the product over 128 truncated, and the row blends under
// four times theirs give each product over 16384. Each pixel loads columns
// c and c + 1 of each row, exactly what the portable form reads.

// Twice the column weights 2 fx of eight positions, the low 32 bits of
// pixels 0..3 in low and 4..7 in high, as words; and the same spread over
// two channels (pixels 0..3 of low alone).
inline __m128i doubledFx8(__m128i low, __m128i high) {
  const __m128i keep = _mm_set1_epi32(0x7FFE);
  return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 17), keep),
                         _mm_and_si128(_mm_srli_epi32(high, 17), keep));
}

// The blend of one row: (left (16384 - fx) >> 7) + (right fx >> 7), the
// bytes 256 times their value in left and right.
inline __m128i rowBlend(__m128i left, __m128i right, __m128i rightWeights) {
  const __m128i leftWeights = _mm_sub_epi16(_mm_set1_epi16(int16_t(-32768)), rightWeights);
  return _mm_add_epi16(_mm_mulhi_epu16(left, leftWeights), _mm_mulhi_epu16(right, rightWeights));
}

// The byte (v + 64) >> 7 of the two rows' blend v, as 16-bit lanes.
template <bool kBothRows>
inline __m128i columnBlend(__m128i upper, __m128i lower, __m128i upperWeight, __m128i lowerWeight) {
  __m128i v = upper;
  if (kBothRows)
    v = _mm_add_epi16(_mm_mulhi_epu16(upper, upperWeight), _mm_mulhi_epu16(lower, lowerWeight));
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(64)), 7);
}

// Columns c and c + 1 of two-byte pixels at four columns of a row: each
// position's left pixel (two bytes) and right pixel as 16-bit lanes of 256
// times their bytes, pixel 0 first.
struct Columns2 {
  __m128i left, right;
};
inline Columns2 columns2(const uint8_t* row, const int64_t* c) {
  auto at = [&](int i) { return load32(row + 2 * c[i]); };
  const __m128i units = _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(0), at(1)),
                                           _mm_unpacklo_epi32(at(2), at(3)));  // L0 R0 L1 R1 ..
  const __m128i split =
      _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(units, _MM_SHUFFLE(3, 1, 2, 0)),
                                            _MM_SHUFFLE(3, 1, 2, 0)),
                        _MM_SHUFFLE(3, 1, 2, 0));  // L0 L1 L2 L3 R0 R1 R2 R3
  const __m128i zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(zero, split), _mm_unpackhi_epi8(zero, split)};
}

template <int C, bool kBothRows>
int32_t centredEights(uint8_t* dst, const uint8_t* row, const uint8_t* lower, int32_t count,
                      uint64_t& pos, int64_t step, int32_t fy) {
  const __m128i upperWeight = _mm_set1_epi16(int16_t(uint16_t(4 * (16384 - fy))));
  const __m128i lowerWeight = _mm_set1_epi16(int16_t(uint16_t(4 * fy)));
  const uint64_t stepBits = uint64_t(step);
  // The column weights depend on the low 32 bits of each position only.
  const uint32_t low = uint32_t(pos), stepLow = uint32_t(stepBits);
  __m128i positions = _mm_setr_epi32(int32_t(low), int32_t(low + stepLow),
                                     int32_t(low + 2 * stepLow), int32_t(low + 3 * stepLow));
  const __m128i fourSteps = _mm_set1_epi32(int32_t(4 * stepLow));
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m128i later = _mm_add_epi32(positions, fourSteps);
    const __m128i fx = doubledFx8(positions, later);
    positions = _mm_add_epi32(later, fourSteps);
    int64_t c[8];
    for (int i = 0; i < 8; ++i, pos += stepBits) c[i] = columnOf(pos);
    if (C == 1) {
      auto pairs = [&](const uint8_t* r) {
        __m128i v = _mm_cvtsi32_si128(bytes16(r + c[0]));
        v = _mm_insert_epi16(v, bytes16(r + c[1]), 1);
        v = _mm_insert_epi16(v, bytes16(r + c[2]), 2);
        v = _mm_insert_epi16(v, bytes16(r + c[3]), 3);
        v = _mm_insert_epi16(v, bytes16(r + c[4]), 4);
        v = _mm_insert_epi16(v, bytes16(r + c[5]), 5);
        v = _mm_insert_epi16(v, bytes16(r + c[6]), 6);
        return _mm_insert_epi16(v, bytes16(r + c[7]), 7);
      };
      auto blend = [&](const uint8_t* r) {
        const __m128i p = pairs(r);
        return rowBlend(_mm_slli_epi16(p, 8), _mm_and_si128(p, _mm_set1_epi16(int16_t(0xFF00))),
                        fx);
      };
      const __m128i upper = blend(row);
      const __m128i below = kBothRows ? blend(lower) : upper;
      const __m128i out = columnBlend<kBothRows>(upper, below, upperWeight, lowerWeight);
      store64(dst + k, _mm_packus_epi16(out, out));
    } else {
      __m128i out[2];
      for (int h = 0; h < 2; ++h) {
        const __m128i fx2 = h == 0 ? _mm_unpacklo_epi16(fx, fx) : _mm_unpackhi_epi16(fx, fx);
        auto blend = [&](const uint8_t* r) {
          const Columns2 cols = columns2(r, c + 4 * h);
          return rowBlend(cols.left, cols.right, fx2);
        };
        const __m128i upper = blend(row);
        const __m128i below = kBothRows ? blend(lower) : upper;
        out[h] = columnBlend<kBothRows>(upper, below, upperWeight, lowerWeight);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * k), _mm_packus_epi16(out[0], out[1]));
    }
  }
  return k;
}

template <int C>
void centredRow(uint8_t* dst, const uint8_t* row, const uint8_t* lower, int32_t count,
                int64_t position, int64_t step, int32_t fy) {
  uint64_t pos = uint64_t(position);
  const int32_t k = fy ? centredEights<C, true>(dst, row, lower, count, pos, step, fy)
                       : centredEights<C, false>(dst, row, lower, count, pos, step, fy);
  if (k < count)
    (C == 1 ? channelBilinearCentred1Portable : channelBilinearCentred2Portable)(
        dst + C * k, row, lower, count - k, int64_t(pos), step, fy);
}

}  // namespace

void channelRow1Sse2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  channelRow1<false>(dst, src, count, samples, weights, taps, half);
}
void channelRow2Sse2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half) {
  channelRow2<false>(dst, src, count, samples, weights, taps, half);
}
void channelRowWide1Sse2(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                         const int16_t* weights, int32_t taps) {
  channelRow1<true>(dst, src, count, samples, weights, taps, 0);
}
void channelRowWide2Sse2(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                         const int16_t* weights, int32_t taps) {
  channelRow2<true>(dst, src, count, samples, weights, taps, 0);
}

void channelBilinearCentred1Sse2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy) {
  centredRow<1>(dst, row, lower, count, position, step, fy);
}
void channelBilinearCentred2Sse2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy) {
  centredRow<2>(dst, row, lower, count, position, step, fy);
}

}  // namespace zelmar
