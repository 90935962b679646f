// SPDX-License-Identifier: MIT
// Rows of pixel pairs (YUY2: Y0 U Y1 V; UYVY: U Y0 V Y1) split into their Y,
// U and V rows and joined back, whole pairs only: the portable forms. The
// SSE2 twins are in x86/pairs_sse2.cpp.
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

// Byte offsets of Y0, Y1, U and V within a pair.
struct PairOrder {
  int y0, y1, u, v;
};
constexpr PairOrder kYuy2{0, 2, 1, 3};
constexpr PairOrder kUyvy{1, 3, 0, 2};

template <const PairOrder& kOrder>
void split(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
  for (int32_t i = 0; i < count; ++i, pairs += 4) {
    y[2 * i] = pairs[kOrder.y0];
    y[2 * i + 1] = pairs[kOrder.y1];
    u[i] = pairs[kOrder.u];
    v[i] = pairs[kOrder.v];
  }
}

template <const PairOrder& kOrder>
void join(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count, uint8_t* pairs) {
  for (int32_t i = 0; i < count; ++i, pairs += 4) {
    pairs[kOrder.y0] = y[2 * i];
    pairs[kOrder.y1] = y[2 * i + 1];
    pairs[kOrder.u] = u[i];
    pairs[kOrder.v] = v[i];
  }
}

}  // namespace

void splitYuy2Portable(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
  split<kYuy2>(pairs, count, y, u, v);
}
void splitUyvyPortable(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v) {
  split<kUyvy>(pairs, count, y, u, v);
}
void joinYuy2Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                      uint8_t* pairs) {
  join<kYuy2>(y, u, v, count, pairs);
}
void joinUyvyPortable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                      uint8_t* pairs) {
  join<kUyvy>(y, u, v, count, pairs);
}

}  // namespace zelmar
