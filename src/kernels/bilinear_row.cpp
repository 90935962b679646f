// Portable packed middle range of the 16-level bilinear stretch copy.
//
// With 4-bit weights a column blend of one byte is at most 255 * 16 = 4080
// and the row blend of two of those at most 4080 * 16 = 65280, so every step
// fits the 16-bit lanes of the packed arithmetic.
#include "kernels/fixed_point.h"
#include "kernels/lanes.h"
#include "kernels/kernel_sets.h"

namespace zelmar {

namespace {

// Multiply-add operand: weight 16 - f for the first operand, f for the second.
inline int32_t weightPair16(int32_t f) { return int32_t(uint32_t(16 - f) | uint32_t(f) << 16); }

inline lanes::Lanes16 narrow(lanes::Lanes32 sum) {
  return {{sum.v[0], sum.v[1], sum.v[2], sum.v[3]}};
}

}  // namespace

void bilinearRowPortable(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                         int64_t position, int64_t step, int32_t fy) {
  using namespace lanes;
  const int32_t rowWeights = weightPair16(fy);
  // Unsigned, wrapping accumulation: the step taken after the last pixel must
  // not overflow even where its position would be meaningless.
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = int64_t(pos) >> 32;
    const int32_t columnWeights = weightPair16(sixteenthOf(pos));
    Lanes32 rowBlend = splat32(0), lowerBlend = splat32(0);
    pairMultiplyAdd(rowBlend, widen(row[c]), widen(row[c + 1]), columnWeights);
    pairMultiplyAdd(lowerBlend, widen(lower[c]), widen(lower[c + 1]), columnWeights);
    Lanes32 sum = splat32(0);
    pairMultiplyAdd(sum, narrow(rowBlend), narrow(lowerBlend), rowWeights);
    dst[k] = packSaturate(shiftRight(sum, 8));
  }
}

}  // namespace zelmar
