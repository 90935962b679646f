// SPDX-License-Identifier: MIT
// The row and column filters called one row at a time, as the kernel tests
// sweep them: each call makes the pass a scaler's setup would make for the
// same forms, tables and positions, and runs it once.
#pragma once

#include <cstdint>

#include "kernels/kernels.h"
#include "kernels/passes.h"

namespace zelmar {

// A packed kernel set and the forms a pass is made in.
struct KernelChoice {
  const PackedKernels* packed = nullptr;
  ArithmeticForms arithmetic;

  bool packedFilters() const { return arithmetic.filters == FilterForm::Packed; }
  bool packedBlends() const { return arithmetic.blends == BlendForm::Packed; }
};

// The fixed 4-tap cubic along a row (its plan made for these positions and
// this set, first tap -1, in the packed form), into bytes or wide lanes.
void cubicRow(uint32_t* dst, const uint32_t* src, RowRanges ranges, int32_t start, int32_t step,
              const CubicTable& table, int32_t srcWidth, const KernelChoice& kernels,
              const RowPlan& plan);
void cubicRowWide(uint64_t* dst, const uint32_t* src, RowRanges ranges, int32_t start,
                  int32_t step, const CubicTable& table, int32_t srcWidth,
                  const KernelChoice& kernels, const RowPlan& plan);

// An N-tap widened kernel along a row from a TapTable in the layout of the
// form (plan: first tap 1 - taps/2).
void tapRow(uint32_t* dst, const uint32_t* src, const int32_t* table, int32_t taps,
            RowRanges ranges, int32_t srcWidth, int32_t start, int32_t step, HalfSize half,
            const KernelChoice& kernels, const RowPlan& plan);

// Four rows combined with one CubicTable phase, or several rows at their
// phases from the same four (wide or not).
void cubicColumn(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                 const uint32_t* row3, int32_t count, const CubicTable& table, int32_t phase,
                 const KernelChoice& kernels);
void cubicColumnRows(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                     const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                     const uint32_t* row3, int32_t count, const CubicTable& table,
                     const KernelChoice& kernels);
void cubicColumnRowsFromWide(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                             const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                             const uint64_t* row3, int32_t count, const CubicTable& table,
                             const KernelChoice& kernels);

// taps rows (oldest first) combined with one TapTable phase.
void tapColumn(uint32_t* dst, const uint32_t* const* window, const int32_t* table, int32_t taps,
               int32_t count, int32_t phase, HalfSize half, const KernelChoice& kernels);

// Linear interpolation along a row, and between two rows with weight F =
// bits 8..15 of fraction for the lower.
void linearRow(uint32_t* dst, const uint32_t* src, RowRanges ranges, int32_t start, int32_t step,
               const KernelChoice& kernels);
void linearColumn(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, int32_t count,
                  int32_t fraction, const KernelChoice& kernels);

}  // namespace zelmar
