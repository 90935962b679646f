// SPDX-License-Identifier: MIT
#include "support/kernel_calls.h"

#include "kernels/fixed_point.h"

namespace zelmar {

namespace {

// Column passes read windows of writable rows; these calls never write them.
uint32_t* rowOf(const uint32_t* row) { return const_cast<uint32_t*>(row); }
// The window type is uint32_t*, so a wide row is only relabelled here. Indexing the result as
// uint32_t would step half a uint64_t element; it belongs with a pass made with the wide flag
// true.
uint32_t* rowOf(const uint64_t* row) { return reinterpret_cast<uint32_t*>(const_cast<uint64_t*>(row)); }

}  // namespace

void cubicRow(uint32_t* dst, const uint32_t* src, RowRanges ranges, int32_t start, int32_t step,
              const CubicTable& table, int32_t srcWidth, const KernelChoice& kernels,
              const RowPlan& plan) {
  // Table, ranges, positions and plan are bound when the pass is made; the pixels come in only at
  // run, which is handed the pass itself as well. The closing false asks for 32-bit output,
  // matching dst.
  const RowPass pass = cubicRowPass(*kernels.packed, kernels.arithmetic, table, ranges, start, step,
                                    srcWidth, plan, false);
  pass.run(pass, dst, src);
}

void cubicRowWide(uint64_t* dst, const uint32_t* src, RowRanges ranges, int32_t start,
                  int32_t step, const CubicTable& table, int32_t srcWidth,
                  const KernelChoice& kernels, const RowPlan& plan) {
  // The closing true must agree with the uint64_t destination, because run has one signature for
  // both widths and the cast below hides the element size from it.
  const RowPass pass = cubicRowPass(*kernels.packed, kernels.arithmetic, table, ranges, start, step,
                                    srcWidth, plan, true);
  pass.run(pass, reinterpret_cast<uint32_t*>(dst), src);
}

void tapRow(uint32_t* dst, const uint32_t* src, const int32_t* table, int32_t taps,
            RowRanges ranges, int32_t srcWidth, int32_t start, int32_t step, HalfSize half,
            const KernelChoice& kernels, const RowPlan& plan) {
  // The table travels as a bare pointer with its tap count, so nothing here can notice a layout
  // that differs from kernels.arithmetic. The plan has to start at 1 - taps/2: -1 for 4 taps, -2
  // for 6.
  const RowPass pass = tapRowPass(*kernels.packed, kernels.arithmetic, table, taps, ranges, start,
                                  step, srcWidth, half, plan);
  pass.run(pass, dst, src);
}

void cubicColumn(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                 const uint32_t* row3, int32_t count, const CubicTable& table, int32_t phase,
                 const KernelChoice& kernels) {
  // One row is a batch of one: the addresses of the two parameters serve as one-element arrays,
  // which live until the call returns.
  cubicColumnRows(&dst, &phase, 1, row0, row1, row2, row3, count, table, kernels);
}

void cubicColumnRows(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                     const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                     const uint32_t* row3, int32_t count, const CubicTable& table,
                     const KernelChoice& kernels) {
  const ColumnPass pass = cubicColumnPass(*kernels.packed, kernels.arithmetic, table, false);
  uint32_t* const window[4] = {rowOf(row0), rowOf(row1), rowOf(row2), rowOf(row3)};
  pass.run(pass, dst, phases, rows, window, count);
}

void cubicColumnRowsFromWide(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                             const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                             const uint64_t* row3, int32_t count, const CubicTable& table,
                             const KernelChoice& kernels) {
  // The flag describes the rows being read, as cubicRowWide writes them; the destinations stay
  // 32-bit pixels.
  const ColumnPass pass = cubicColumnPass(*kernels.packed, kernels.arithmetic, table, true);
  uint32_t* const window[4] = {rowOf(row0), rowOf(row1), rowOf(row2), rowOf(row3)};
  pass.run(pass, dst, phases, rows, window, count);
}

void tapColumn(uint32_t* dst, const uint32_t* const* window, const int32_t* table, int32_t taps,
               int32_t count, int32_t phase, HalfSize half, const KernelChoice& kernels) {
  const ColumnPass pass = tapColumnPass(*kernels.packed, kernels.arithmetic, table, taps, half);
  // The cast drops const from the row pointers without copying the array, so the pass reads the
  // caller's own window, which must hold taps pointers.
  pass.run(pass, &dst, &phase, 1, const_cast<uint32_t* const*>(window), count);
}

void linearRow(uint32_t* dst, const uint32_t* src, RowRanges ranges, int32_t start, int32_t step,
               const KernelChoice& kernels) {
  const RowPass pass = linearRowPass(*kernels.packed, kernels.arithmetic, ranges, start, step);
  pass.run(pass, dst, src);
}

void linearColumn(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, int32_t count,
                  int32_t fraction, const KernelChoice& kernels) {
  const ColumnPass pass = linearColumnPass(*kernels.packed, kernels.arithmetic);
  uint32_t* const window[2] = {rowOf(upper), rowOf(lower)};
  // Unlike the cubic and tap columns, which are given a phase, this call is given a position's
  // fraction and has to convert it before run. The pass takes no table, so the weight reaches it
  // only this way.
  const int32_t phase = phaseOf(fraction);
  pass.run(pass, &dst, &phase, 1, window, count);
}

}  // namespace zelmar
