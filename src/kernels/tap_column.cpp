// SPDX-License-Identifier: MIT
// The widened N-tap kernel down columns: its portable packed kernel and its
// passes (packed, scalar, and the exact 2:1 kernels of the half sizes).
#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/kernels.h"
#include "kernels/lanes.h"
#include "kernels/passes.h"

namespace zelmar {

// Filters a window of intermediate rows down each column into picture rows. tapColumnPass chooses
// the function that run holds: the exact 2:1 kernel, the packed kernel or the scalar loop. The
// first two make one kernel call per picture row, while the scalar loop does the arithmetic
// itself. In the portable kernel one weight word serves rows j and j + 1, so taps must be even or
// the window is read past its end.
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

void tapColumnsPacked(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                      int32_t rows, uint32_t* const* window, int32_t width) {
  for (int32_t i = 0; i < rows; ++i)
    pass.packed->tapColumn(dst[i], window, pass.taps, width, pass.table + phases[i] * pass.taps);
}

// The phases are ignored because the 2:1 kernel takes no weights; all rows of one call are
// therefore filtered alike from the same window.
void halfColumns(const ColumnPass& pass, uint32_t* const* dst, const int32_t*, int32_t rows,
                 uint32_t* const* window, int32_t width) {
  for (int32_t i = 0; i < rows; ++i) pass.halfColumn(dst[i], window, width);
}

void tapColumnsScalar(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                      int32_t rows, uint32_t* const* window, int32_t width) {
  // Scalar table: the packed form's rounding; the fourth byte 0 unless it
  // is filtered.
  for (int32_t i = 0; i < rows; ++i) {
    // Phase 3 of an 8-tap table starts at word 24. Here each word weights one row, not a pair.
    const int32_t* weights = pass.table + phases[i] * pass.taps;
    for (int32_t x = 0; x < width; ++x) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (int32_t k = 0; k < pass.taps; ++k) {
        const uint32_t pixel = window[k][x];
        for (int c = 0; c < pass.channels; ++c)
          sum[c] += int32_t(pixel >> (8 * c) & 0xFF) * weights[k];
      }
      uint32_t pixel = 0;
      for (int c = 0; c < pass.channels; ++c)
        pixel |= lanes::saturateU8((sum[c] + 8192) >> 14) << (8 * c);
      dst[i][x] = pixel;
    }
  }
}

namespace {

// The exact 2:1 column kernel of a half size, from the packed set.
using HalfColumn = void (*)(uint32_t* dst, const uint32_t* const* window, int32_t count);
HalfColumn halfColumnOf(const PackedKernels& packed, HalfSize half) {
  switch (half) {
    case HalfSize::Cubic5: return packed.halfColumn5;
    case HalfSize::Tent3: return packed.halfColumn3;
    case HalfSize::Cubic8: return packed.halfColumn8;
    case HalfSize::Tent4: return packed.halfColumn4;
    case HalfSize::None: break;
  }
  return nullptr;
}

}  // namespace

ColumnPass tapColumnPass(const PackedKernels& packed, const ArithmeticForms& forms,
                         const int32_t* table, int32_t taps, HalfSize half) {
  ColumnPass pass;
  const bool packedForm = forms.filters == FilterForm::Packed;
  pass.packed = &packed;
  pass.table = table;
  pass.taps = taps;
  // Null for the scalar form, for HalfSize::None, or when the set's own entry is null; run then
  // falls back to the general function of the form.
  pass.halfColumn = packedForm ? halfColumnOf(packed, half) : nullptr;
  pass.run = pass.halfColumn ? halfColumns : packedForm ? tapColumnsPacked : tapColumnsScalar;
  pass.channels = forms.fourthByteFiltered ? 4 : 3;
  return pass;
}

}  // namespace zelmar
