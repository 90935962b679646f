// SPDX-License-Identifier: MIT
// The AVX2 row filters' weight layout (row_filter_avx2.h), which both the
// cubic and the N-tap rows read: its size per phase and its making from a
// packed TapTable phase at setup.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_sets.h"
#include "kernels/x86/row_filter_avx2.h"

namespace zelmar {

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

}  // namespace zelmar
