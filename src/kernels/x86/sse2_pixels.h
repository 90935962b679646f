// SPDX-License-Identifier: MIT
// One- and two-pixel loads and stores shared by the x86 kernel files. The functions
// have internal linkage on purpose: each instruction-set file must get its
// own copy, compiled with its own flags, so that the linker can never pick an
// AVX2-compiled copy for a path that runs on a CPU without AVX2.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace zelmar {
namespace {

// The 4 bytes of one pixel into the low lane; unaligned pixels are fine.
inline __m128i loadPixel(const uint32_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// Two adjacent pixels (8 bytes) into the low half.
inline __m128i loadPair(const uint32_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline void storePixel(uint32_t* p, __m128i v) {
  const int32_t out = _mm_cvtsi128_si32(v);
  std::memcpy(p, &out, 4);
}

}  // namespace
}  // namespace zelmar
