// SPDX-License-Identifier: MIT
// The row filters' weight layout: each kernel set reads its row weights in a
// layout of its own, made from the packed tables at setup. The portable and
// SSE2 sets read the packed tables' own layout; the AVX2 set's is in
// x86/row_weights_avx2.cpp.
#include <cstring>

#include "kernels/kernel_sets.h"

namespace zelmar {

int32_t rowWeightWordsPortable(int32_t taps) { return taps; }

void layoutRowPhasePortable(int32_t* out, const int32_t* packedPhase, int32_t taps) {
  std::memcpy(out, packedPhase, std::size_t(taps) * sizeof(int32_t));
}

int32_t rowWeightTableWords(const PackedKernels& packed, int32_t taps) {
  return 256 * packed.rowWeightWords(taps);
}

void layoutRowWeights(int32_t* out, const int32_t* packedTable, int32_t taps,
                      const PackedKernels& packed) {
  const int32_t words = packed.rowWeightWords(taps);
  for (int32_t p = 0; p < 256; ++p) packed.layoutRowPhase(out + p * words, packedTable + p * taps, taps);
}

}  // namespace zelmar
