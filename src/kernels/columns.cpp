// Vertical combiners: the cubic and the N-tap column, in their scalar forms,
// their portable packed forms and the choice between them.
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/kernels.h"
#include "kernels/lanes.h"

namespace zelmar {

namespace {

// Byte c of a pixel as a signed weight operand.
inline int32_t byteOf(uint32_t pixel, int c) { return int32_t(pixel >> (8 * c) & 0xFF); }

}  // namespace

// Each weight word holds two 16-bit weights, the low half for the first row of a pair and the high
// half for the second. A phase is laid out as w01 w01 w23 w23, so words 0 and 2 cover all four
// rows and words 1 and 3 only repeat them.
void cubicColumnPortable(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                         const uint32_t* row2, const uint32_t* row3, int32_t count,
                         const int32_t* weights) {
  using namespace lanes;
  for (int32_t x = 0; x < count; ++x) {
    Lanes32 sum = splat32(0);
    pairMultiplyAdd(sum, widen(row0[x]), widen(row1[x]), weights[0]);
    pairMultiplyAdd(sum, widen(row2[x]), widen(row3[x]), weights[2]);
    dst[x] = roundShift14Pack(sum);
  }
}

// Output row i pairs dst[i] with weights[i]. All outputs read the same four source rows, so an
// output written early must not overlap a source row that a later one still needs.
void cubicColumnsPortable(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                          const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                          const uint32_t* row3, int32_t count) {
  for (int32_t i = 0; i < rows; ++i)
    cubicColumnPortable(dst[i], row0, row1, row2, row3, count, weights[i]);
}

void cubicColumnsFromWidePortable(uint32_t* const* dst, const int32_t* const* weights,
                                  int32_t rows, const uint64_t* row0, const uint64_t* row1,
                                  const uint64_t* row2, const uint64_t* row3, int32_t count) {
  using namespace lanes;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t x = 0; x < count; ++x) {
      // The rounding term goes in before any product, so the single shift at the end rounds the
      // whole sum once.
      Lanes32 sum = splat32(kWideColumnHalf);
      pairMultiplyAdd(sum, widenWide(row0[x]), widenWide(row1[x]), weights[i][0]);
      pairMultiplyAdd(sum, widenWide(row2[x]), widenWide(row3[x]), weights[i][2]);
      dst[i][x] = packSaturate(shiftRight(sum, kWideColumnShift));
    }
}

// Rows are taken two at a time: weights[j] packs the weights of rows j and j + 1, and odd words
// are skipped. taps must be even, or the last step would read window[taps].
void tapColumnPortable(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                       const int32_t* weights) {
  using namespace lanes;
  for (int32_t x = 0; x < count; ++x) {
    // Half of 1 << 14, so the shift rounds to nearest: a sum of 24576 (1.5) becomes 32768 and
    // gives 2.
    Lanes32 sum = splat32(8192);
    for (int32_t j = 0; j < taps; j += 2)
      pairMultiplyAdd(sum, widen(window[j][x]), widen(window[j + 1][x]), weights[j]);
    dst[x] = packSaturate(shiftRight(sum, 14));
  }
}

// rows must not exceed kMaxColumnRows, the size of the two stack arrays filled below.
void cubicColumnRows(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                     const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                     const uint32_t* row3, int32_t count, const CubicTable& table,
                     const KernelChoice& kernels) {
  if (!kernels.packedFilters()) {
    for (int32_t i = 0; i < rows; ++i)
      cubicColumn(dst[i], row0, row1, row2, row3, count, table, phases[i], kernels);
    return;
  }
  // A phase whose weights are 0, 16384, 0, 0 (phase 0) gives row 1 back
  // exactly in the packed arithmetic, all four bytes: (16384 v + 8192) >> 14
  // is v. Such rows (every other row of a 2x enlargement) are copies.
  uint32_t* filtered[kMaxColumnRows];
  const int32_t* weights[kMaxColumnRows];
  int32_t n = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t* w = table.packed + 4 * phases[i];
    // Row 1's weight sits in the high half of word 0, so equality also proves that row 0's weight
    // is 0; word 2 covers rows 2 and 3.
    if (w[0] == int32_t(uint32_t(kWeightOne) << 16) && w[2] == 0) {
      std::memcpy(dst[i], row1, std::size_t(count) * sizeof(uint32_t));
    } else {
      // Rows left to filter are packed to the front, output and weights in step: with phases 0 and
      // 128, dst[1] lands in filtered[0] and n ends at 1.
      filtered[n] = dst[i];
      weights[n++] = w;
    }
  }
  if (n > 0) kernels.packed->cubicColumns(filtered, weights, n, row0, row1, row2, row3, count);
}

// Needs kernels.packed whatever packedFilters() says, as there is no scalar branch. Phase 0 is not
// copied here, because 64-bit wide pixels still have to be narrowed to bytes.
void cubicColumnRowsFromWide(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                             const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                             const uint64_t* row3, int32_t count, const CubicTable& table,
                             const KernelChoice& kernels) {
  const int32_t* weights[kMaxColumnRows];
  for (int32_t i = 0; i < rows; ++i) weights[i] = table.packed + 4 * phases[i];
  kernels.packed->cubicColumnsFromWide(dst, weights, rows, row0, row1, row2, row3, count);
}

void cubicColumn(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                 const uint32_t* row3, int32_t count, const CubicTable& table, int32_t phase,
                 const KernelChoice& kernels) {
  if (kernels.packedFilters()) {
    kernels.packed->cubicColumn(dst, row0, row1, row2, row3, count, table.packed + 4 * phase);
    return;
  }
  // Truncating form: no rounding term; the 22-bit clamp leaves a valid byte
  // in bits 14..21.
  const int32_t* w = table.scalar + 4 * phase;
  const int channels = kernels.arithmetic.fourthByteFiltered ? 4 : 3;
  for (int32_t x = 0; x < count; ++x) {
    uint32_t pixel = 0;
    for (int c = 0; c < channels; ++c) {
      int32_t sum = byteOf(row0[x], c) * w[0] + byteOf(row1[x], c) * w[1] +
                    byteOf(row2[x], c) * w[2] + byteOf(row3[x], c) * w[3];
      // Clamping must come before the shift: a negative sum would set the bits of every higher
      // channel, and 4194304 >> 14 is 256, which spills into the next byte.
      if (sum < 0) sum = 0;
      if (sum > 0x3FFFFF) sum = 0x3FFFFF;
      pixel |= uint32_t(sum >> 14) << (8 * c);
    }
    dst[x] = pixel;
  }
}

// table holds taps words per phase, so phase 2 of a 6-tap table starts at word 12. The packed form
// reads those words as weight pairs and the scalar form as single weights, so the table must match
// the form in use.
void tapColumn(uint32_t* dst, const uint32_t* const* window, const int32_t* table, int32_t taps,
               int32_t count, int32_t phase, HalfSize half, const KernelChoice& kernels) {
  const int32_t* weights = table + phase * taps;
  if (kernels.packedFilters()) {
    const PackedKernels& packed = *kernels.packed;
    // The fixed half-size kernels receive no weights, so table and phase count only for None. The
    // scalar form below ignores half and always uses the table.
    switch (half) {
      case HalfSize::Cubic5: packed.halfColumn5(dst, window, count); break;
      case HalfSize::Tent3: packed.halfColumn3(dst, window, count); break;
      case HalfSize::Cubic8: packed.halfColumn8(dst, window, count); break;
      case HalfSize::Tent4: packed.halfColumn4(dst, window, count); break;
      case HalfSize::None: packed.tapColumn(dst, window, taps, count, weights); break;
    }
    return;
  }
  // Scalar table: same rounding as the packed form; the fourth byte 0 unless
  // it is filtered.
  const int channels = kernels.arithmetic.fourthByteFiltered ? 4 : 3;
  for (int32_t x = 0; x < count; ++x) {
    int32_t sum[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < taps; ++k) {
      const uint32_t pixel = window[k][x];
      for (int c = 0; c < channels; ++c) sum[c] += byteOf(pixel, c) * weights[k];
    }
    uint32_t pixel = 0;
    // Saturation follows the shift because rounding can itself pass 255: a sum of 4186112 (255.5)
    // plus 8192 shifts to 256.
    for (int c = 0; c < channels; ++c) pixel |= lanes::saturateU8((sum[c] + 8192) >> 14) << (8 * c);
    dst[x] = pixel;
  }
}

}  // namespace zelmar
