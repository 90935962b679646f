// 16-level bilinear stretch copy in its three forms: packed (the middle range
// through the PackedKernels set), integer, and the floating-point form,
// reproduced here bit for bit with integers.
//
// The first and last destination pixels of a row sample the first and last
// source pixel positions of the rectangle. Pixels sampling the last source
// column have no column c + 1 and form the edge range, which uses column c
// alone; the lower row of the last source row is that row itself.
#include <cmath>

#include "image/stretch.h"
#include "image/stretch_geometry.h"
#include "kernels/fixed_point.h"
#include "kernels/kernels.h"

namespace zelmar {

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

// --- Geometry --------------------------------------------------------------

// Step from the first to the last source pixel position over count - 1
// destination pixels; 0 for a rectangle under one pixel or a single pixel.
bool bilinearAxis(double origin, double size, int32_t count, int64_t& start, int64_t& step) {
  using namespace stretch;
  step = 0;
  if (count > 1) {
    if (size >= 1 && !toFixed((size - 1) * kFixedOne / (count - 1), step)) return false;
    if (size <= -1 && !toFixed((size + 1) * kFixedOne / (count - 1), step)) return false;
  }
  // A mirrored copy starts one unit early so that a start exactly on the far
  // edge lies inside the last pixel.
  if (!toFixed(std::floor(origin * kFixedOne + 0.5), start)) return false;
  if (size < 0) start -= 1;
  return true;
}

// How many of the count positions start + i * step lie at or past threshold.
// They are the last pixels of the row for a step of 0 or more, the first
// ones for a negative step. Every position here lies within the source, so
// no difference below overflows.
int32_t countAtOrPast(int64_t threshold, int64_t start, int64_t step, int32_t count) {
  if (step > 0) {
    if (start >= threshold) return count;
    const int64_t firstPast = (threshold - start - 1) / step + 1;  // ceil((threshold - start) / step)
    return firstPast >= count ? 0 : int32_t(count - firstPast);
  }
  if (start < threshold) return 0;
  if (step == 0) return count;
  const int64_t lastPast = (start - threshold) / -step;
  return lastPast >= count - 1 ? count : int32_t(lastPast + 1);
}

BilinearForm formOf(const PackedKernels& packed, BlendForm form) {
  switch (form) {
    case BlendForm::Packed: return {packed.bilinearRow, packedEdge};
    case BlendForm::ScalarFloat: return {fpuMiddle, fpuEdge};
    case BlendForm::ScalarInteger: break;
  }
  return {integerMiddle, integerEdge};
}

}  // namespace

bool stretchBilinear(const DestinationView& destination, PixelRect to, const SourceView& source,
                     SourceRect from, const PackedKernels& packed, BlendForm blendForm,
                     int32_t firstRow, int32_t endRow) {
  using namespace stretch;
  Sampling at;
  if (!planCopy(destination, to, source, from, bilinearAxis, at)) return false;
  // With every sampled column in range, the middle range (columns below the
  // last) may read column c + 1.

  const BilinearForm form = formOf(packed, blendForm);
  const int64_t lastColumn = int64_t(source.width - 1) << 32;
  const int32_t edgeCount = countAtOrPast(lastColumn, at.colStart, at.colStep, to.width);
  const int32_t middleCount = to.width - edgeCount;
  // The edge range comes last for a forward step, first for a mirrored one.
  const bool edgeFirst = at.colStep < 0;
  const int32_t middleOffset = edgeFirst ? edgeCount : 0;
  const int32_t edgeOffset = edgeFirst ? 0 : middleCount;
  // Wrapping arithmetic: the start of an empty range may lie one step past
  // the row and is never used.
  const int64_t middleStart = int64_t(uint64_t(at.colStart) + uint64_t(middleOffset) * uint64_t(at.colStep));
  const int64_t edgeStart = int64_t(uint64_t(at.colStart) + uint64_t(edgeOffset) * uint64_t(at.colStep));

  if (firstRow < 0) firstRow = 0;
  if (endRow > to.height) endRow = to.height;
  uint64_t rowPos = uint64_t(at.rowStart) + uint64_t(firstRow) * uint64_t(at.rowStep);
  for (int32_t j = firstRow; j < endRow; ++j, rowPos += uint64_t(at.rowStep)) {
    const int32_t r = int32_t(columnOf(rowPos));
    const int32_t fy = sixteenthOf(rowPos);
    const uint32_t* upperRow = source.row(r);
    const uint32_t* lowerRow = source.row(r + 1 < source.height ? r + 1 : r);
    uint32_t* out = destination.row(to.top + j) + to.left;
    if (middleCount > 0)
      form.middle(out + middleOffset, upperRow, lowerRow, middleCount, middleStart, at.colStep, fy);
    if (edgeCount > 0)
      form.edge(out + edgeOffset, upperRow, lowerRow, edgeCount, edgeStart, at.colStep, fy);
  }
  return true;
}

}  // namespace zelmar
