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

// Centred sampling in 32.32: destination pixel i at (i + 1/2) x source /
// destination - 1/2 source pixels, that is start + i x step with the step
// truncated and the start half a step less half a pixel, rounded down.
struct CentredAxis {
  int64_t start, step;
};
CentredAxis centredAxis(int32_t source, int32_t destination) {
  const int64_t step = (int64_t(source) << 32) / destination;
  return {(step - (int64_t(1) << 32)) >> 1, step};
}

// How many of the count positions start + i * step (step > 0) lie before
// threshold.
int32_t countBefore(int64_t threshold, int64_t start, int64_t step, int32_t count) {
  if (start >= threshold) return 0;
  const int64_t before = (threshold - start + step - 1) / step;  // ceil
  return before >= count ? count : int32_t(before);
}

BilinearForm formOf(const PackedKernels& packed, BlendForm form) {
  switch (form) {
    case BlendForm::Packed: return {packed.bilinearRow, packedEdge};
    case BlendForm::ScalarFloat: return {fpuMiddle, fpuEdge};
    case BlendForm::ScalarInteger: break;
  }
  return {integerMiddle, integerEdge};
}

// The ranges of one row: left pixels sample column 0 alone (positions
// before it, centred geometry only), middle pixels blend columns c and
// c + 1, edge pixels sample column c alone (the last column, or past it).
struct RowSplit {
  int32_t leftCount = 0, middleCount = 0, edgeCount = 0;
  int32_t middleOffset = 0, edgeOffset = 0;
  int64_t middleStart = 0, edgeStart = 0;
};

// Where a destination row samples: source row r, blended with the row below
// it by fy (0..15).
struct RowSample16 {
  int32_t r, fy;
};

// Rows firstRow to endRow - 1 of the copy; rowAt(j) says where row j samples.
template <typename RowAt>
void copyRows(const DestinationView& destination, PixelRect to, const SourceView& source,
              const RowSplit& split, int64_t colStep, RowAt rowAt, const BilinearForm& form,
              bool scalarFourthBytes, int32_t firstRow, int32_t endRow) {
  if (firstRow < 0) firstRow = 0;
  if (endRow > to.height) endRow = to.height;
  for (int32_t j = firstRow; j < endRow; ++j) {
    const RowSample16 at = rowAt(j);
    const int32_t r = at.r, fy = at.fy;
    const uint32_t* upperRow = source.row(r);
    const uint32_t* lowerRow = source.row(r + 1 < source.height ? r + 1 : r);
    uint32_t* out = destination.row(to.top + j) + to.left;
    if (split.leftCount > 0) {
      form.edge(out, upperRow, lowerRow, split.leftCount, 0, 0, fy);
      if (scalarFourthBytes) addFourthBytes(out, upperRow, lowerRow, split.leftCount, 0, 0, fy, true);
    }
    if (split.middleCount > 0) {
      uint32_t* at = out + split.middleOffset;
      form.middle(at, upperRow, lowerRow, split.middleCount, split.middleStart, colStep, fy);
      if (scalarFourthBytes)
        addFourthBytes(at, upperRow, lowerRow, split.middleCount, split.middleStart, colStep, fy,
                       false);
    }
    if (split.edgeCount > 0) {
      uint32_t* at = out + split.edgeOffset;
      form.edge(at, upperRow, lowerRow, split.edgeCount, split.edgeStart, colStep, fy);
      if (scalarFourthBytes)
        addFourthBytes(at, upperRow, lowerRow, split.edgeCount, split.edgeStart, colStep, fy, true);
    }
  }
}

}  // namespace

bool stretchBilinear(const DestinationView& destination, PixelRect to, const SourceView& source,
                     SourceRect from, const PackedKernels& packed, BlendForm blendForm,
                     int32_t firstRow, int32_t endRow, bool fourthByteFiltered) {
  using namespace stretch;
  Sampling at;
  if (!planCopy(destination, to, source, from, bilinearAxis, at)) return false;
  // With every sampled column in range, the middle range (columns below the
  // last) may read column c + 1.
  RowSplit split;
  const int64_t lastColumn = int64_t(source.width - 1) << 32;
  split.edgeCount = countAtOrPast(lastColumn, at.colStart, at.colStep, to.width);
  split.middleCount = to.width - split.edgeCount;
  // The edge range comes last for a forward step, first for a mirrored one.
  const bool edgeFirst = at.colStep < 0;
  split.middleOffset = edgeFirst ? split.edgeCount : 0;
  split.edgeOffset = edgeFirst ? 0 : split.middleCount;
  // Wrapping arithmetic: the start of an empty range may lie one step past
  // the row and is never used.
  split.middleStart =
      int64_t(uint64_t(at.colStart) + uint64_t(split.middleOffset) * uint64_t(at.colStep));
  split.edgeStart = int64_t(uint64_t(at.colStart) + uint64_t(split.edgeOffset) * uint64_t(at.colStep));

  // Positions of the rows actually sampled are valid signed values; the
  // accumulation wraps, as a step past the last row may not fit.
  auto rowAt = [&](int32_t j) {
    const uint64_t y = uint64_t(at.rowStart) + uint64_t(j) * uint64_t(at.rowStep);
    return RowSample16{int32_t(columnOf(y)), sixteenthOf(y)};
  };
  copyRows(destination, to, source, split, at.colStep, rowAt, formOf(packed, blendForm),
           fourthByteFiltered && blendForm != BlendForm::Packed, firstRow, endRow);
  return true;
}

bool stretchBilinearCentred(const DestinationView& destination, PixelRect to,
                            const SourceView& source, const PackedKernels& packed,
                            BlendForm blendForm, int32_t firstRow, int32_t endRow,
                            bool fourthByteFiltered) {
  if (!stretch::rectanglesAccepted(destination, to, source,
                                   {0.0, 0.0, double(source.width), double(source.height)}))
    return false;
  const CentredAxis columns = centredAxis(source.width, to.width);
  const CentredAxis rows = centredAxis(source.height, to.height);
  RowSplit split;
  const int64_t lastColumn = int64_t(source.width - 1) << 32;
  split.leftCount = countBefore(0, columns.start, columns.step, to.width);
  split.edgeCount = countAtOrPast(lastColumn, columns.start, columns.step, to.width);
  if (split.leftCount + split.edgeCount > to.width) split.edgeCount = to.width - split.leftCount;
  split.middleCount = to.width - split.leftCount - split.edgeCount;
  split.middleOffset = split.leftCount;
  split.edgeOffset = split.leftCount + split.middleCount;
  split.middleStart = columns.start + int64_t(split.middleOffset) * columns.step;
  split.edgeStart = columns.start + int64_t(split.edgeOffset) * columns.step;
  // A row before the first or at or past the last samples that row alone.
  const int64_t lastRow = int64_t(source.height - 1) << 32;
  auto rowAt = [&](int32_t j) {
    const int64_t y = rows.start + int64_t(j) * rows.step;
    if (y < 0) return RowSample16{0, 0};
    if (y >= lastRow) return RowSample16{source.height - 1, 0};
    return RowSample16{int32_t(y >> 32), sixteenthOf(uint64_t(y))};
  };
  copyRows(destination, to, source, split, columns.step, rowAt, formOf(packed, blendForm),
           fourthByteFiltered && blendForm != BlendForm::Packed, firstRow, endRow);
  return true;
}

}  // namespace zelmar
