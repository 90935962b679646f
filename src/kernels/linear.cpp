// SPDX-License-Identifier: MIT
// Two-point linear interpolation: along a row (left copies, blended middle,
// right copies) and between two rows, in the scalar form, the portable packed
// form and its passes.
//
// Weights are 8-bit: the second pixel weighs F (0..255) and the first
// 256 - F, so a byte's weighted sum is at most 255 * 256 = 65280 and the
// division by 256 drops its remainder without ever needing a clamp.
#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/kernels.h"
#include "kernels/lanes.h"
#include "kernels/passes.h"

namespace zelmar {

namespace {

// The packed multiply-add operand: 256 - F for the first pixel in the low
// half, F for the second in the high half.
inline int32_t weightPair(int32_t weight) {
  return int32_t(uint32_t(256 - weight) | uint32_t(weight) << 16);
}

inline uint32_t packedBlend(uint32_t first, uint32_t second, int32_t pairWord) {
  using namespace lanes;
  Lanes32 sum = splat32(0);
  pairMultiplyAdd(sum, widen(first), widen(second), pairWord);
  return packSaturate(shiftRight(sum, 8));
}

// Scalar blend, two channels per multiplication. Each channel's weighted sum
// stays below 65536, so blue and red share one 32-bit product without a carry
// from one reaching the other; the fourth byte is dropped unless it is
// filtered, in a product of its own.
inline uint32_t scalarBlend(uint32_t first, uint32_t second, int32_t weight, bool fourthByte) {
  const uint32_t firstWeight = uint32_t(256 - weight), secondWeight = uint32_t(weight);
  const uint32_t blueRed =
      (first & kBlueRedMask) * firstWeight + (second & kBlueRedMask) * secondWeight;
  const uint32_t green = (first & kGreenMask) * firstWeight + (second & kGreenMask) * secondWeight;
  uint32_t pixel = (blueRed >> 8 & kBlueRedMask) | (green >> 8 & kGreenMask);
  if (fourthByte) pixel |= ((first >> 24) * firstWeight + (second >> 24) * secondWeight) >> 8 << 24;
  return pixel;
}

}  // namespace

void linearRowPortable(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                       int32_t step) {
  // 64-bit position: pixel k sits exactly at position + k * step.
  int64_t pos = position;
  for (int32_t k = 0; k < count; ++k, pos += step) {
    const int64_t n = pos >> 16;
    dst[k] = packedBlend(src[n], src[n + 1], weightPair(phaseOf(pos)));
  }
}

void linearColumnPortable(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,
                          int32_t count, int32_t weight) {
  const int32_t pairWord = weightPair(weight);
  for (int32_t x = 0; x < count; ++x) dst[x] = packedBlend(upper[x], lower[x], pairWord);
}

namespace {

// The edge ranges are copies of one source pixel, all four bytes of it, in
// every form; middle(dst, start, count) blends the middle range.
template <typename Middle>
void filterLinearRow(const RowPass& pass, uint32_t* dst, const uint32_t* src, Middle middle) {
  const RowRanges ranges = pass.ranges;
  const int32_t step = pass.step;
  for (int32_t k = 0; k < ranges.left; ++k) dst[k] = src[0];
  const int32_t start = pass.start + ranges.left * step;
  if (ranges.middle > 0) middle(dst + ranges.left, start, ranges.middle);
  // Read only when there is a right range: with none, the position after the
  // middle may lie past the row.
  if (ranges.right > 0) {
    const int64_t afterMiddle = int64_t(start) + int64_t(ranges.middle) * step;
    const uint32_t rightPixel = src[afterMiddle >> 16];
    uint32_t* right = dst + ranges.left + ranges.middle;
    for (int32_t k = 0; k < ranges.right; ++k) right[k] = rightPixel;
  }
}

}  // namespace

void linearRowPacked(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  filterLinearRow(pass, dst, src, [&](uint32_t* middle, int32_t start, int32_t count) {
    pass.packed->linearRow(middle, src, count, start, pass.step);
  });
}

void linearRowScalar(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  const bool fourthByte = pass.channels == 4;
  filterLinearRow(pass, dst, src, [&](uint32_t* middle, int32_t start, int32_t count) {
    int64_t pos = start;
    for (int32_t k = 0; k < count; ++k, pos += pass.step) {
      const int64_t n = pos >> 16;
      middle[k] = scalarBlend(src[n], src[n + 1], phaseOf(pos), fourthByte);
    }
  });
}

// Each phase is the weight F of the lower row.
void linearColumnsPacked(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                         int32_t rows, uint32_t* const* window, int32_t width) {
  for (int32_t i = 0; i < rows; ++i)
    pass.packed->linearColumn(dst[i], window[0], window[1], width, phases[i]);
}

void linearColumnsScalar(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                         int32_t rows, uint32_t* const* window, int32_t width) {
  const bool fourthByte = pass.channels == 4;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t x = 0; x < width; ++x)
      dst[i][x] = scalarBlend(window[0][x], window[1][x], phases[i], fourthByte);
}

RowPass linearRowPass(const PackedKernels& packed, const ArithmeticForms& forms, RowRanges ranges,
                      int32_t start, int32_t step) {
  RowPass pass;
  pass.run = forms.blends == BlendForm::Packed ? linearRowPacked : linearRowScalar;
  pass.packed = &packed;
  pass.ranges = ranges;
  pass.start = start;
  pass.step = step;
  pass.channels = forms.fourthByteFiltered ? 4 : 3;
  return pass;
}

ColumnPass linearColumnPass(const PackedKernels& packed, const ArithmeticForms& forms) {
  ColumnPass pass;
  pass.run = forms.blends == BlendForm::Packed ? linearColumnsPacked : linearColumnsScalar;
  pass.packed = &packed;
  pass.taps = 2;
  pass.channels = forms.fourthByteFiltered ? 4 : 3;
  return pass;
}

}  // namespace zelmar
