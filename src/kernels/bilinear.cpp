// SPDX-License-Identifier: MIT
// The bilinear copy: each picture row straight from two source rows.
//
// The engine geometry's copy has 4-bit weights (16 levels, the fraction
// truncated) in three forms: packed (the middle range through the
// PackedKernels set's bilinearRow, whose portable form is here), integer,
// and the floating-point form, reproduced here bit for bit with integers.
// With 4-bit weights a column blend of one byte is at most 255 * 16 = 4080
// and the row blend of two of those at most 4080 * 16 = 65280, so every step
// fits the 16-bit lanes of the packed arithmetic.
//
// The centred geometry's copy has one form whatever the arithmetic option:
// 14-bit weights, the fractions rounded, and all four bytes blended in two
// exact integer steps (bilinearRowCentred, whose portable form is here).
#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/lanes.h"
#include "kernels/passes.h"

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

void bilinearRowCentredPortable(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                                int32_t count, int64_t position, int64_t step, int32_t fy) {
  using lanes::widen;
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    const int32_t fx = weight14Of(pos);
    const lanes::Lanes16 a = widen(row[c]), b = widen(row[c + 1]);
    const lanes::Lanes16 lowerA = widen(lower[c]), lowerB = widen(lower[c + 1]);
    uint32_t pixel = 0;
    for (int ch = 0; ch < 4; ++ch)
      pixel |= centredByte(centredRowBlend(a.v[ch], b.v[ch], fx),
                           centredRowBlend(lowerA.v[ch], lowerB.v[ch], fx), fy)
               << (8 * ch);
    dst[k] = pixel;
  }
}

namespace {

// One row's range: count pixels from the given position onward.
using RowRange = void (*)(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                          int32_t count, int64_t position, int64_t step, int32_t fy);

struct BilinearForm {
  RowRange middle;
  RowRange edge;
};

// --- Packed form: the edge range, all four bytes ----------------------------

void packedEdge(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                int64_t position, int64_t step, int32_t fy) {
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    uint32_t pixel = 0;
    for (int b = 0; b < 4; ++b) {
      const uint32_t upperByte = row[c] >> (8 * b) & 0xFF, lowerByte = lower[c] >> (8 * b) & 0xFF;
      pixel |= (upperByte * uint32_t(16 - fy) + lowerByte * uint32_t(fy)) >> 4 << (8 * b);
    }
    dst[k] = pixel;
  }
}

// --- Integer form: blue with red, and green, each in one product -----------
// A column blend of one channel is at most 4080 and the row blend 65280, so
// the two channels sharing a 32-bit word never carry into each other.

void integerMiddle(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                   int64_t position, int64_t step, int32_t fy) {
  const uint32_t upperWeight = uint32_t(16 - fy), lowerWeight = uint32_t(fy);
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    const uint32_t fx = uint32_t(sixteenthOf(pos)), leftWeight = 16 - fx;
    const uint32_t rowBlueRed = (row[c] & kBlueRedMask) * leftWeight + (row[c + 1] & kBlueRedMask) * fx;
    const uint32_t rowGreen = (row[c] & kGreenMask) * leftWeight + (row[c + 1] & kGreenMask) * fx;
    const uint32_t lowerBlueRed =
        (lower[c] & kBlueRedMask) * leftWeight + (lower[c + 1] & kBlueRedMask) * fx;
    const uint32_t lowerGreen = (lower[c] & kGreenMask) * leftWeight + (lower[c + 1] & kGreenMask) * fx;
    const uint32_t blueRed = rowBlueRed * upperWeight + lowerBlueRed * lowerWeight;
    const uint32_t green = rowGreen * upperWeight + lowerGreen * lowerWeight;
    dst[k] = (blueRed >> 8 & kBlueRedMask) | (green >> 8 & kGreenMask);
  }
}

void integerEdge(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                 int64_t position, int64_t step, int32_t fy) {
  const uint32_t upperWeight = uint32_t(16 - fy), lowerWeight = uint32_t(fy);
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    const uint32_t blueRed = (row[c] & kBlueRedMask) * upperWeight + (lower[c] & kBlueRedMask) * lowerWeight;
    const uint32_t green = (row[c] & kGreenMask) * upperWeight + (lower[c] & kGreenMask) * lowerWeight;
    dst[k] = (blueRed >> 4 & kBlueRedMask) | (green >> 4 & kGreenMask);
  }
}

// --- Floating-point form ---------------------------------------------------
// The form this reproduces spreads a pixel's colour bytes into one 64-bit
// integer (blue and red in the low word, green in bits 40..47), multiplies it
// by single-precision weights and adds the products one at a time onto 2^71
// with a 64-bit significand, rounding toward minus infinity. Above 2^71 the
// significand's unit is 256, so every partial sum loses its low 8 bits, and
// the significand of the result is the weighted sum divided by 256. Only
// blue lives in those low bits, which is why it can come out up to 3 lower
// than the exact quotient; red and green are exact.
//
// The products are below 2^57 and the sums below 2^72, so the exponent never
// moves and the rounding is exactly a clearing of the low 8 bits.

inline uint64_t spreadColours(uint32_t pixel) {
  return uint64_t(pixel & kBlueRedMask) | uint64_t(pixel & kGreenMask) << 32;
}

// The part of the running sum above 2^71.
class ExtendedSum {
 public:
  void addRoundedDown(uint64_t product) { aboveBase_ = (aboveBase_ + product) & ~uint64_t(0xFF); }
  // The significand's low 32 bits hold blue and red, its high 32 bits green.
  uint32_t pixel() const {
    const uint64_t significandBelowTop = aboveBase_ >> 8;
    const uint32_t low = uint32_t(significandBelowTop), high = uint32_t(significandBelowTop >> 32);
    return (low & kBlueRedMask) | (high & kGreenMask);
  }

 private:
  uint64_t aboveBase_ = 0;
};

// Table entry fy * 16 + fx: the weights of column c, column c + 1, column c
// of the lower row and column c + 1 of the lower row.
struct FourWeights {
  uint64_t left, right, lowerLeft, lowerRight;
};
inline FourWeights weightEntry(int32_t fx, int32_t fy) {
  return {uint64_t((16 - fx) * (16 - fy)), uint64_t(fx * (16 - fy)), uint64_t((16 - fx) * fy),
          uint64_t(fx * fy)};
}

void fpuMiddle(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
               int64_t position, int64_t step, int32_t fy) {
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    const FourWeights w = weightEntry(sixteenthOf(pos), fy);
    ExtendedSum sum;
    sum.addRoundedDown(spreadColours(row[c]) * w.left);
    sum.addRoundedDown(spreadColours(row[c + 1]) * w.right);
    sum.addRoundedDown(spreadColours(lower[c]) * w.lowerLeft);
    sum.addRoundedDown(spreadColours(lower[c + 1]) * w.lowerRight);
    dst[k] = sum.pixel();
  }
}

void fpuEdge(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
             int64_t position, int64_t step, int32_t fy) {
  // Column c alone: the first and third weights of entry fy * 16.
  const FourWeights w = weightEntry(0, fy);
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    ExtendedSum sum;
    sum.addRoundedDown(spreadColours(row[c]) * w.left);
    sum.addRoundedDown(spreadColours(lower[c]) * w.lowerLeft);
    dst[k] = sum.pixel();
  }
}

}  // namespace

namespace {

// The fourth byte of the scalar forms, which compute only the colours: the
// exact quotient of its weighted sum, as the integer form gives for every
// colour. edge: column c alone.
void addFourthBytes(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                    int64_t position, int64_t step, int32_t fy, bool edge) {
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    const uint32_t fx = edge ? 0 : uint32_t(sixteenthOf(pos));
    const int64_t right = edge ? c : c + 1;
    const uint32_t upper = (row[c] >> 24) * (16 - fx) + (row[right] >> 24) * fx;
    const uint32_t below = (lower[c] >> 24) * (16 - fx) + (lower[right] >> 24) * fx;
    dst[k] |= (upper * uint32_t(16 - fy) + below * uint32_t(fy)) >> 8 << 24;
  }
}

// The left range reads column 0 alone, the middle range blends columns c
// and c + 1, the edge range reads column c alone. The start of an empty
// range may lie one step past the row and is never used, so positions are
// formed in wrapping arithmetic.
template <bool kScalar>
void bilinearRanges(const DirectPass& pass, const BilinearForm& form, uint32_t* dst,
                    const uint32_t* upper, const uint32_t* lower, int32_t fy) {
  const DirectColumns& c = pass.columns;
  const bool fourthBytes = kScalar && pass.channels == 4;
  if (c.left > 0) {
    form.edge(dst, upper, lower, c.left, 0, 0, fy);
    if (fourthBytes) addFourthBytes(dst, upper, lower, c.left, 0, 0, fy, true);
  }
  const int64_t middleStart = int64_t(uint64_t(c.start) + uint64_t(c.left) * uint64_t(c.step));
  if (c.middle > 0) {
    uint32_t* at = dst + c.left;
    form.middle(at, upper, lower, c.middle, middleStart, c.step, fy);
    if (fourthBytes) addFourthBytes(at, upper, lower, c.middle, middleStart, c.step, fy, false);
  }
  const int64_t edgeStart =
      int64_t(uint64_t(middleStart) + uint64_t(c.middle) * uint64_t(c.step));
  if (c.edge > 0) {
    uint32_t* at = dst + c.left + c.middle;
    form.edge(at, upper, lower, c.edge, edgeStart, c.step, fy);
    if (fourthBytes) addFourthBytes(at, upper, lower, c.edge, edgeStart, c.step, fy, true);
  }
}

}  // namespace

void bilinearRowPacked(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                       const uint32_t* lower, int32_t fy) {
  bilinearRanges<false>(pass, {pass.packed->bilinearRow, packedEdge}, dst, upper, lower, fy);
}

void bilinearRowFloat(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                      const uint32_t* lower, int32_t fy) {
  bilinearRanges<true>(pass, {fpuMiddle, fpuEdge}, dst, upper, lower, fy);
}

void bilinearRowInteger(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                        const uint32_t* lower, int32_t fy) {
  bilinearRanges<true>(pass, {integerMiddle, integerEdge}, dst, upper, lower, fy);
}

namespace {

// The centred copy's pixels that read column c alone: its row blends are
// 128 times the bytes.
void centredEdge(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                 int64_t position, int64_t step, int32_t fy) {
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const int64_t c = columnOf(pos);
    uint32_t pixel = 0;
    for (int b = 0; b < 4; ++b) {
      const int32_t upperByte = int32_t(row[c] >> (8 * b) & 0xFF);
      const int32_t lowerByte = int32_t(lower[c] >> (8 * b) & 0xFF);
      pixel |= centredByte(128 * upperByte, 128 * lowerByte, fy) << (8 * b);
    }
    dst[k] = pixel;
  }
}

}  // namespace

// The left range reads column 0 alone; the middle range blends columns c
// and c + 1 and the edge range reads column c alone (the last column) at
// positions half a weight unit on, so that c and fx come out rounded.
void bilinearRowCentred(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                        const uint32_t* lower, int32_t fy) {
  const DirectColumns& c = pass.columns;
  if (c.left > 0) centredEdge(dst, upper, lower, c.left, 0, 0, fy);
  const uint64_t middleStart =
      uint64_t(c.start) + uint64_t(kHalfWeightUnit) + uint64_t(c.left) * uint64_t(c.step);
  if (c.middle > 0)
    pass.packed->bilinearRowCentred(dst + c.left, upper, lower, c.middle, int64_t(middleStart),
                                    c.step, fy);
  const uint64_t edgeStart = middleStart + uint64_t(c.middle) * uint64_t(c.step);
  if (c.edge > 0)
    centredEdge(dst + c.left + c.middle, upper, lower, c.edge, int64_t(edgeStart), c.step, fy);
}

DirectPass centredBilinearPass(const PackedKernels& packed, const DirectColumns& columns) {
  DirectPass pass;
  pass.run = bilinearRowCentred;
  pass.packed = &packed;
  pass.columns = columns;
  pass.channels = 4;
  return pass;
}

DirectPass bilinearPass(const PackedKernels& packed, const ArithmeticForms& forms,
                        const DirectColumns& columns) {
  DirectPass pass;
  switch (forms.blends) {
    case BlendForm::Packed: pass.run = bilinearRowPacked; break;
    case BlendForm::ScalarFloat: pass.run = bilinearRowFloat; break;
    case BlendForm::ScalarInteger: pass.run = bilinearRowInteger; break;
  }
  pass.packed = &packed;
  pass.columns = columns;
  pass.channels = forms.fourthByteFiltered ? 4 : 3;
  return pass;
}

}  // namespace zelmar
