// SPDX-License-Identifier: MIT
// The plan of a packed row filter, made at setup and owned by the engine:
// where every destination pixel of a row reads and the weights laid out for
// the kernel set, so that a frame only runs kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/kernels.h"
#include "kernels/owned_array.h"

namespace zelmar {

// Where the destination pixels of a row sit: pixel k at start + k * step
// (16.16), reading taps pixels from firstTap pixels after the whole part.
struct RowGeometry {
  int32_t width = 0;
  int32_t start = 0;
  int32_t step = 0;
  int32_t firstTap = 0;
  int32_t taps = 0;
};

class OwnedRowPlan {
 public:
  // Plans geometry for packed, with packedTable (a packed TapTable, or
  // CubicTable::packed for the cubic) laid out for it. False when an
  // allocation fails; the plan is then empty.
  bool build(KernelFamily family, const PackedKernels& packed, const int32_t* packedTable,
             const RowGeometry& geometry);
  const RowPlan& view() const { return plan_; }
  // The bytes build allocates for a row of width pixels and taps taps.
  static std::size_t bytesFor(KernelFamily family, const PackedKernels& packed, int32_t taps,
                              int32_t width);

 private:
  OwnedArray<RowSample> samples_;
  OwnedArray<int32_t> weightStorage_;
  OwnedArray<int32_t> groupStorage_;
  RowPlan plan_;
};

}  // namespace zelmar
