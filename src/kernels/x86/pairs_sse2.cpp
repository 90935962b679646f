// SPDX-License-Identifier: MIT
// SSE2 twins of the pixel-pair splits and joins: sixteen pairs a step, the
// bytes parted and merged by masks, shifts, saturating packs and unpacks;
// the last pairs through the portable forms.
#include <emmintrin.h>

#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// The even bytes of a and b, then their odd bytes, in order.
inline __m128i evens(__m128i a, __m128i b) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  return _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
}
inline __m128i odds(__m128i a, __m128i b) {
  return _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

// kYFirst: YUY2, the luma in the even bytes; else UYVY, in the odd.
template <bool kYFirst>
void split(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const uint8_t* p = pairs + 4 * i;
    const __m128i a = load(p), b = load(p + 16), c = load(p + 32), d = load(p + 48);
    const __m128i yAB = kYFirst ? evens(a, b) : odds(a, b);
    const __m128i yCD = kYFirst ? evens(c, d) : odds(c, d);
    const __m128i cAB = kYFirst ? odds(a, b) : evens(a, b);  // U V U V ...
    const __m128i cCD = kYFirst ? odds(c, d) : evens(c, d);
    store(y + 2 * i, yAB);
    store(y + 2 * i + 16, yCD);
    store(u + i, evens(cAB, cCD));
    store(v + i, odds(cAB, cCD));
  }
  (kYFirst ? splitYuy2Portable : splitUyvyPortable)(pairs + 4 * i, count - i, y + 2 * i, u + i,
                                                     v + i);
}

template <bool kYFirst>
void join(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, uint8_t* pairs) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i luma = load(y + 2 * i);
    const __m128i chroma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + i)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i)));
    const __m128i low = kYFirst ? _mm_unpacklo_epi8(luma, chroma) : _mm_unpacklo_epi8(chroma, luma);
    const __m128i high = kYFirst ? _mm_unpackhi_epi8(luma, chroma) : _mm_unpackhi_epi8(chroma, luma);
    store(pairs + 4 * i, low);
    store(pairs + 4 * i + 16, high);
  }
  (kYFirst ? joinYuy2Portable : joinUyvyPortable)(y + 2 * i, u + i, v + i, count - i,
                                                   pairs + 4 * i);
}

}  // namespace

void splitYuy2Sse2(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
  split<true>(pairs, count, y, u, v);
}
void splitUyvySse2(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
  split<false>(pairs, count, y, u, v);
}
void joinYuy2Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                  uint8_t* pairs) {
  join<true>(y, u, v, count, pairs);
}
void joinUyvySse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                  uint8_t* pairs) {
  join<false>(y, u, v, count, pairs);
}

}  // namespace zelmar
