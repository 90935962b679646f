// SPDX-License-Identifier: MIT
// What the row and column filters share: the fixed cubic's table, the
// arithmetic forms a scaler computes in, the ranges of a row and the plan of
// a packed row filter. The filters themselves run as passes (passes.h) made
// once when a scaler is set up, over a packed kernel set (one portable set
// any CPU runs, one per x86 instruction set, all giving identical bytes).
// Nothing here reads process-wide state or branches on the CPU, and nothing
// allocates.
//
// Kernels validate nothing: the caller's ranges keep every read inside the
// rows it passes.
#pragma once

#include <cstdint>

#include "kernels/packed_kernels.h"

namespace zelmar {

// Fixed 4-tap cubic weights (14 fractional bits) for 256 phases.
struct CubicTable {
  // Phase f: w0, w1, w2, w3 at [4f .. 4f + 3], for samples n-1, n, n+1, n+2.
  int32_t scalar[1024];
  // Phase f: words 4f and 4f+1 both hold w0 (low 16 bits) and w1 (high 16
  // bits); words 4f+2 and 4f+3 both hold w2 and w3. As 16-bit values in
  // memory order: w0 w1 w0 w1 w2 w3 w2 w3.
  int32_t packed[1024];
};

// The arithmetic of the cubic, tap and half-size kernels. The form also
// fixes the layout of the TapTables those kernels read (packed pairs of
// 16-bit weights, or one 32-bit weight per tap), so a table built for one
// form is never read by the other.
enum class FilterForm : uint8_t {
  Packed,  // 16-bit lanes, rounded sums, the fourth byte filtered in the middle ranges
  Scalar,  // the cubic truncates; the fourth byte is 0
};

// The arithmetic of the linear kernels and the bilinear stretch copy. The
// linear kernels have one scalar form, which serves both scalar choices.
enum class BlendForm : uint8_t {
  Packed,         // 16-bit lanes, the fourth byte blended
  ScalarFloat,    // bilinear: the floating-point form, bit for bit
  ScalarInteger,  // bilinear: two channels per 32-bit product
};

// The forms a scaler computes in, from which its passes are made.
struct ArithmeticForms {
  FilterForm filters = FilterForm::Packed;
  BlendForm blends = BlendForm::Packed;
  // The packed cubic row's edge pixels (those with a tap outside the row)
  // rounded as its middle pixels are; otherwise they truncate, as the scalar
  // combination does.
  bool roundedEdges = false;
  // The fourth byte computed like the colours everywhere, edge pixels and
  // scalar forms included; otherwise those write 0 there.
  bool fourthByteFiltered = false;
};

// The kernel family of one direction of a separable filter: the fixed
// 4-tap cubic (CubicTable), an N-tap widened kernel (TapTable) or the
// two-point linear blend.
enum class KernelFamily : uint8_t { Cubic, Tap, Linear };

// Sizes of the three consecutive ranges of a row filter's destination row:
// a left-edge range whose taps may fall before pixel 0, a middle range read
// without bounds tests, and a right-edge range whose taps may fall past the
// last pixel.
struct RowRanges {
  int32_t left = 0;
  int32_t middle = 0;
  int32_t right = 0;

  int32_t total() const { return left + middle + right; }
};

// An exact 2:1 shrink in the packed form hands its middle range (or its
// whole column) to a fixed half-size kernel.
enum class HalfSize : uint8_t {
  None,
  Cubic5,  // -1, 5, 8, 5, -1 over seven pixels, centred on pixel 2i (the cubic filter)
  Tent3,   // 1, 2, 1, centred on pixel 2i (the linear filter's tent)
  Cubic8,  // -9, -27, 67, 225, 225, 67, -27, -9, centred between 2i and 2i + 1
  Tent4,   // 1, 3, 3, 1, centred between 2i and 2i + 1
};

// Everything a packed row filter reads that depends only on the sizes, made
// once at setup (OwnedRowPlan): each destination pixel's sample, the weights
// laid out for the kernel set, and the fast-path data. The scalar forms read
// the tables directly and take an empty plan.
struct RowPlan {
  const RowSample* samples = nullptr;  // destination pixels 0 onward
  RowWeights weights;
  // 4-tap rows in a set with cubicRowGroups: the weights of destination
  // pixels 8g .. 8g + 7, laid out by layoutRowGroups, at groupWeights +
  // g * kRowGroupWords for every whole group of the row. Null otherwise.
  const int32_t* groupWeights = nullptr;
  // Sets with tapRowPeriodic: 1 or 2 when every pixel's phase is that of
  // the pixel period places before it (rows of exact ratios such as 3:1 and
  // 3:2), else 0.
  int32_t period = 0;
};

}  // namespace zelmar
