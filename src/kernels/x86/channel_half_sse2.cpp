// SPDX-License-Identifier: MIT
// SSE2 twins of the exact 2:1 rows of 1, 2 and 3-byte pixels.
//
// One byte: word j of a load at source byte 2i + k holds taps k and k + 1 of
// output i + j, split by a mask and a shift, so four loads give all eight
// taps of eight outputs in 16-bit lanes. The cubic's sum reaches 148920, past a
// 16-bit lane, and is taken as 32 M + R as the 4-byte AVX2 kernels take it
// (see cubicFromTaps). Two bytes: the same loads hold both channels of taps
// k and k + 1; after the split each 32-bit lane pairs two taps of one
// channel, which pmaddwd weighs into a 32-bit sum. Three bytes: each tap of
// two outputs gathered into six 16-bit lanes by two 4-byte loads, then the
// arithmetic of one byte.
//
// Every full step reads exactly up to its last output's last tap; the last
// outputs go through the portable forms.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline void store8(uint8_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// The even and the odd bytes of v as 16-bit lanes.
inline __m128i evenBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00ff)); }
inline __m128i oddBytes(__m128i v) { return _mm_srli_epi16(v, 8); }

inline __m128i times(__m128i v, int16_t factor) {
  return _mm_mullo_epi16(v, _mm_set1_epi16(factor));
}

// The cubic of eight outputs on 16-bit lanes, p[k] tap k, arithmetic before
// the pack. (S + 256) >> 9 for S = 32 M + R, M = 7 (p3 + p4) + 2 (p2 + p5)
// (at most 4590), R = (p3 + p4) + 3 (p2 + p5) - 27 (p1 + p6) - 9 (p0 + p7)
// (-18360 .. 2040), is (M + ((R + 256) >> 5)) >> 4: the five bits that
// shift drops are below the 1/16 steps of the second.
inline __m128i cubicFromTaps(const __m128i (&p)[8]) {
  const __m128i a = _mm_add_epi16(p[3], p[4]), b = _mm_add_epi16(p[2], p[5]);
  const __m128i c = _mm_add_epi16(p[1], p[6]), d = _mm_add_epi16(p[0], p[7]);
  const __m128i main = _mm_add_epi16(times(a, 7), _mm_add_epi16(b, b));
  const __m128i rest = _mm_sub_epi16(_mm_add_epi16(a, times(b, 3)),
                                     _mm_add_epi16(times(c, 27), times(d, 9)));
  const __m128i rounded = _mm_srai_epi16(_mm_add_epi16(rest, _mm_set1_epi16(256)), 5);
  return _mm_srai_epi16(_mm_add_epi16(main, rounded), 4);
}

// Eight 1-byte outputs from source byte 2i on, as 16-bit lanes.
inline __m128i cubic8x1(const uint8_t* src) {
  __m128i p[8];
  for (int k = 0; k < 8; k += 2) {
    const __m128i v = load16(src + k);
    p[k] = evenBytes(v);
    p[k + 1] = oddBytes(v);
  }
  return cubicFromTaps(p);
}

// (p0 + 3 (p1 + p2) + p3 + 4) >> 3 on 16-bit lanes; the sum is at most 2044.
inline __m128i tentFromTaps(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
  const __m128i inner = _mm_add_epi16(p1, p2), outer = _mm_add_epi16(p0, p3);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(inner, _mm_add_epi16(inner, inner)), outer);
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(4)), 3);
}

inline __m128i tent8x1(const uint8_t* src) {
  const __m128i v0 = load16(src), v2 = load16(src + 2);
  return tentFromTaps(evenBytes(v0), oddBytes(v0), evenBytes(v2), oddBytes(v2));
}

// Two 16-bit weights for the lanes of one 32-bit pair.
inline __m128i weightPair(int16_t first, int16_t second) {
  return _mm_set1_epi32(int32_t(uint32_t(uint16_t(first)) | uint32_t(uint16_t(second)) << 16));
}

// Four 2-byte outputs from source byte 4i on, as 16-bit lanes in output
// byte order. A load at byte 4i + 2k holds, per 32-bit lane, both bytes of
// taps k and k + 1; its even bytes pair channel 0 of the two taps, its odd
// bytes channel 1.
template <int kTaps>
inline __m128i filter4x2(const uint8_t* src, const int16_t (&weights)[kTaps], int32_t half,
                         int shift) {
  __m128i first = _mm_set1_epi32(half), second = first;
  for (int k = 0; k < kTaps; k += 2) {
    const __m128i v = load16(src + 2 * k);
    const __m128i w = weightPair(weights[k], weights[k + 1]);
    first = _mm_add_epi32(first, _mm_madd_epi16(evenBytes(v), w));
    second = _mm_add_epi32(second, _mm_madd_epi16(oddBytes(v), w));
  }
  const __m128i channels = _mm_packs_epi32(_mm_srai_epi32(first, shift),
                                           _mm_srai_epi32(second, shift));
  return _mm_unpacklo_epi16(channels, _mm_unpackhi_epi64(channels, channels));
}

constexpr int16_t kCubicTaps[8] = {-9, -27, 67, 225, 225, 67, -27, -9};
constexpr int16_t kTentTaps[4] = {1, 3, 3, 1};

inline __m128i cubic4x2(const uint8_t* src) { return filter4x2(src, kCubicTaps, 256, 9); }
inline __m128i tent4x2(const uint8_t* src) { return filter4x2(src, kTentTaps, 4, 3); }

// Three bytes: two outputs per register, channel c of the first in lane c and
// of the second in lane 4 + c. Tap k of outputs i and i + 1 lies in bytes 3k
// .. 3k + 2 and 3k + 6 .. 3k + 8 from source byte 6i; the second is loaded
// from 3k + 5 and shifted so that nothing past its last byte is read.
inline __m128i taps2x3(const uint8_t* p) {
  uint32_t first, second;
  std::memcpy(&first, p, 4);
  std::memcpy(&second, p + 5, 4);
  const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(first)),
                                           _mm_cvtsi32_si128(int32_t(second >> 8)));
  return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

inline __m128i cubic2x3(const uint8_t* src) {
  __m128i p[8];
  for (int k = 0; k < 8; ++k) p[k] = taps2x3(src + 3 * k);
  return cubicFromTaps(p);
}

inline __m128i tent2x3(const uint8_t* src) {
  return tentFromTaps(taps2x3(src), taps2x3(src + 3), taps2x3(src + 6), taps2x3(src + 9));
}

// Four outputs, one per 32-bit lane of bytes, each lane's last byte spare.
// Written as four overlapping 4-byte stores: the spare byte of the last
// lands on the next output, which the caller writes afterwards.
inline void store4x3Over(uint8_t* dst, __m128i bytes) {
  for (int j = 0; j < 4; ++j, bytes = _mm_srli_si128(bytes, 4)) {
    const int32_t v = _mm_cvtsi128_si32(bytes);
    std::memcpy(dst + 3 * j, &v, 4);
  }
}

}  // namespace

void channelHalfRow8x1Sse2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // Sixteen outputs read source bytes 2i .. 2i + 37: the load at +22 ends there.
  for (; i + 16 <= count; i += 16, src += 32)
    store16(dst + i, _mm_packus_epi16(cubic8x1(src), cubic8x1(src + 16)));
  if (i + 8 <= count) {
    const __m128i v = cubic8x1(src);
    store8(dst + i, _mm_packus_epi16(v, v));
    i += 8, src += 16;
  }
  if (i < count) channelHalfRow8x1Portable(dst + i, src, count - i);
}

void channelHalfRow4x1Sse2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16, src += 32)
    store16(dst + i, _mm_packus_epi16(tent8x1(src), tent8x1(src + 16)));
  if (i + 8 <= count) {
    const __m128i v = tent8x1(src);
    store8(dst + i, _mm_packus_epi16(v, v));
    i += 8, src += 16;
  }
  if (i < count) channelHalfRow4x1Portable(dst + i, src, count - i);
}

void channelHalfRow8x2Sse2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // Eight outputs read source bytes 4i .. 4i + 43: the load at +28 ends there.
  for (; i + 8 <= count; i += 8, src += 32)
    store16(dst + 2 * i, _mm_packus_epi16(cubic4x2(src), cubic4x2(src + 16)));
  if (i + 4 <= count) {
    const __m128i v = cubic4x2(src);
    store8(dst + 2 * i, _mm_packus_epi16(v, v));
    i += 4, src += 16;
  }
  if (i < count) channelHalfRow8x2Portable(dst + 2 * i, src, count - i);
}

void channelHalfRow4x2Sse2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8, src += 32)
    store16(dst + 2 * i, _mm_packus_epi16(tent4x2(src), tent4x2(src + 16)));
  if (i + 4 <= count) {
    const __m128i v = tent4x2(src);
    store8(dst + 2 * i, _mm_packus_epi16(v, v));
    i += 4, src += 16;
  }
  if (i < count) channelHalfRow4x2Portable(dst + 2 * i, src, count - i);
}

void channelHalfRow8x3Sse2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // Four outputs read source bytes 6i .. 6i + 41: the last tap's load at
  // +38 ends there. One more output must follow for the spare byte.
  for (; i + 5 <= count; i += 4, src += 24)
    store4x3Over(dst + 3 * i, _mm_packus_epi16(cubic2x3(src), cubic2x3(src + 12)));
  if (i < count) channelHalfRow8x3Portable(dst + 3 * i, src, count - i);
}

void channelHalfRow4x3Sse2(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t i = 0;
  // Four outputs read source bytes 6i .. 6i + 29.
  for (; i + 5 <= count; i += 4, src += 24)
    store4x3Over(dst + 3 * i, _mm_packus_epi16(tent2x3(src), tent2x3(src + 12)));
  if (i < count) channelHalfRow4x3Portable(dst + 3 * i, src, count - i);
}

}  // namespace zelmar
