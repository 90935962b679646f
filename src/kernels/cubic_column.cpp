// SPDX-License-Identifier: MIT
// The fixed 4-tap cubic down columns: its portable packed kernels and its
// passes (packed, scalar, and from wide rows).
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/kernels.h"
#include "kernels/lanes.h"
#include "kernels/passes.h"

namespace zelmar {

namespace {

// Byte c of a pixel as a signed weight operand.
inline int32_t byteOf(uint32_t pixel, int c) { return int32_t(pixel >> (8 * c) & 0xFF); }

}  // namespace

// Weights come as packed words: `weights[0]` holds row 0's weight in its low half and row 1's in
// its high half, `weights[2]` those of rows 2 and 3. Words 1 and 3 are not read here.
void cubicColumnPortable(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                         const uint32_t* row2, const uint32_t* row3, int32_t count,
                         const int32_t* weights) {
  using namespace lanes;
  for (int32_t x = 0; x < count; ++x) {
    // Starts at 0 because `roundShift14Pack` brings the rounding; the wide form below starts from
    // its rounding term instead.
    Lanes32 sum = splat32(0);
    pairMultiplyAdd(sum, widen(row0[x]), widen(row1[x]), weights[0]);
    pairMultiplyAdd(sum, widen(row2[x]), widen(row3[x]), weights[2]);
    dst[x] = roundShift14Pack(sum);
  }
}

// Output rows are finished one after another, so a `dst[i]` that is also a source row would spoil
// the rows after it.
void cubicColumnsPortable(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                          const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                          const uint32_t* row3, int32_t count) {
  for (int32_t i = 0; i < rows; ++i)
    cubicColumnPortable(dst[i], row0, row1, row2, row3, count, weights[i]);
}

// Sources are 64-bit pixels of four 16-bit lanes, results are bytes. This is where the overshoot
// kept in wide rows is finally clamped.
void cubicColumnsFromWidePortable(uint32_t* const* dst, const int32_t* const* weights,
                                  int32_t rows, const uint64_t* row0, const uint64_t* row1,
                                  const uint64_t* row2, const uint64_t* row3, int32_t count) {
  using namespace lanes;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t x = 0; x < count; ++x) {
      Lanes32 sum = splat32(kWideColumnHalf);
      pairMultiplyAdd(sum, widenWide(row0[x]), widenWide(row1[x]), weights[i][0]);
      pairMultiplyAdd(sum, widenWide(row2[x]), widenWide(row3[x]), weights[i][2]);
      dst[i][x] = packSaturate(shiftRight(sum, kWideColumnShift));
    }
}

namespace {

// Wide rows travel through the pass interface as 32-bit pointers. Such a row holds two words a
// pixel: a width of 100 takes 200 words.
const uint64_t* wideRow(const uint32_t* row) { return reinterpret_cast<const uint64_t*>(row); }

}  // namespace

// Splits the rows into copies and rows to filter, then filters the latter in one call. With phases
// 0 and 128, `dst[0]` is copied from `window[1]` and the kernel gets only `dst[1]`, with n = 1.
// `rows` must not exceed `kMaxColumnRows`, the size of the stack arrays.
void cubicColumnsPacked(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                        int32_t rows, uint32_t* const* window, int32_t width) {
  // A phase whose weights are 0, 16384, 0, 0 (phase 0) gives row 1 back
  // exactly in the packed arithmetic, all four bytes: (16384 v + 8192) >> 14
  // is v. Such rows (every other row of a 2x enlargement) are copies.
  uint32_t* filtered[kMaxColumnRows];
  const int32_t* weights[kMaxColumnRows];
  int32_t n = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t* w = pass.cubic->packed + 4 * phases[i];
    // Tests all four weights with two words: the high half of word 0 is row 1's weight and its low
    // half, row 0's, must be 0.
    if (w[0] == int32_t(uint32_t(kWeightOne) << 16) && w[2] == 0) {
      std::memcpy(dst[i], window[1], std::size_t(width) * sizeof(uint32_t));
    } else {
      filtered[n] = dst[i];
      weights[n++] = w;
    }
  }
  // n is 0 when every row was a copy.
  if (n > 0)
    pass.packed->cubicColumns(filtered, weights, n, window[0], window[1], window[2], window[3],
                              width);
}

// No copies here, even for phase 0: the window holds wide lanes, which still have to be brought
// down to bytes.
void cubicColumnsWide(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                      int32_t rows, uint32_t* const* window, int32_t width) {
  const int32_t* weights[kMaxColumnRows];
  for (int32_t i = 0; i < rows; ++i) weights[i] = pass.cubic->packed + 4 * phases[i];
  pass.packed->cubicColumnsFromWide(dst, weights, rows, wideRow(window[0]), wideRow(window[1]),
                                    wideRow(window[2]), wideRow(window[3]), width);
}

void cubicColumnsScalar(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                        int32_t rows, uint32_t* const* window, int32_t width) {
  // Truncating form: no rounding term; the 22-bit clamp leaves a valid byte
  // in bits 14..21.
  const uint32_t *row0 = window[0], *row1 = window[1], *row2 = window[2], *row3 = window[3];
  for (int32_t i = 0; i < rows; ++i) {
    // The scalar table has one plain weight per word, four words a phase.
    const int32_t* w = pass.cubic->scalar + 4 * phases[i];
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      for (int c = 0; c < pass.channels; ++c) {
        int32_t sum = byteOf(row0[x], c) * w[0] + byteOf(row1[x], c) * w[1] +
                      byteOf(row2[x], c) * w[2] + byteOf(row3[x], c) * w[3];
        // The clamp must come before the channels are merged: a sum of -500 would shift to -1 and
        // its set bits would fill every higher byte of the pixel, and one of 257 x 16384 would
        // spill into the next channel.
        if (sum < 0) sum = 0;
        if (sum > 0x3FFFFF) sum = 0x3FFFFF;
        pixel |= uint32_t(sum >> 14) << (8 * c);
      }
      dst[i][x] = pixel;
    }
  }
}

// `wide` is decided first and overrides the filter form, since the other two passes read 32-bit
// pixels. The pass keeps pointers to `packed` and `table`, so both must outlive it.
ColumnPass cubicColumnPass(const PackedKernels& packed, const ArithmeticForms& forms,
                           const CubicTable& table, bool wide) {
  ColumnPass pass;
  pass.run = wide ? cubicColumnsWide
             : forms.filters == FilterForm::Packed ? cubicColumnsPacked
                                                   : cubicColumnsScalar;
  pass.packed = &packed;
  pass.cubic = &table;
  pass.taps = 4;
  // Of the three passes only the scalar one reads this; with 3 it leaves the fourth byte 0, while
  // the packed kernels work on all four bytes.
  pass.channels = forms.fourthByteFiltered ? 4 : 3;
  return pass;
}

}  // namespace zelmar
