// Row filters: every kernel that filters one row horizontally or combines
// rows vertically, in its scalar form and its packed form.
//
// The entry points below take a KernelChoice, made once when a scaler is set
// up: the packed kernel set (one portable set any CPU runs, one per x86
// instruction set, all giving identical bytes) and the arithmetic forms the
// scaler computes in. Nothing here reads process-wide state or branches on
// the CPU, and nothing allocates.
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

// What every kernel entry point takes: the packed set and the forms.
struct KernelChoice {
  const PackedKernels* packed = nullptr;
  ArithmeticForms arithmetic;

  bool packedFilters() const { return arithmetic.filters == FilterForm::Packed; }
  bool packedBlends() const { return arithmetic.blends == BlendForm::Packed; }
};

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

// Fixed 4-tap cubic along a row: left range (the tap before pixel 0 reads
// pixel 0), middle range, right range (taps past the last pixel read it).
// Destination pixel k sits at start + k * step. In the packed form the plan
// is the one made for these positions and this kernel set (first tap -1);
// the middle range rounds and keeps the fourth byte, the edge ranges
// truncate and write 0 there, as the scalar form does everywhere.
void cubicRow(uint32_t* dst, const uint32_t* src, RowRanges ranges, int32_t start, int32_t step,
              const CubicTable& table, int32_t srcWidth, const KernelChoice& kernels,
              const RowPlan& plan);

// The packed cubicRow written into a wide intermediate row: four signed
// 16-bit lanes per pixel in 12.4 fixed point, every pixel rounded alike and
// the fourth byte's lane 0 at the edges unless it is filtered. The rows of
// the centred geometry's 4-tap cubic in both directions keep these 4 extra
// bits, which would otherwise be rounded away before the column filter.
void cubicRowWide(uint64_t* dst, const uint32_t* src, RowRanges ranges, int32_t start,
                  int32_t step, const CubicTable& table, int32_t srcWidth,
                  const KernelChoice& kernels, const RowPlan& plan);

// N-tap widened kernel along a row from a TapTable laid out for the filter
// form; half hands the middle range to an exact 2:1 kernel in the packed
// form. The plan as for cubicRow (first tap 1 - taps/2), laid out from this
// table.
void tapRow(uint32_t* dst, const uint32_t* src, const int32_t* table, int32_t taps,
            RowRanges ranges, int32_t srcWidth, int32_t start, int32_t step, HalfSize half,
            const KernelChoice& kernels, const RowPlan& plan);

// Four rows combined with one CubicTable phase, top row first.
void cubicColumn(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                 const uint32_t* row3, int32_t count, const CubicTable& table, int32_t phase,
                 const KernelChoice& kernels);

// Destination rows dst[0 .. rows - 1] (rows <= kMaxColumnRows) from the same
// four rows at phases[i]: exactly cubicColumn for each, the rows read once.
void cubicColumnRows(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                     const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                     const uint32_t* row3, int32_t count, const CubicTable& table,
                     const KernelChoice& kernels);

// cubicColumnRows over wide rows (packed form only): each destination byte
// is (sum + 2^17) >> 18 of the 12.4 lanes and the 14-bit weights.
void cubicColumnRowsFromWide(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                             const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                             const uint64_t* row3, int32_t count, const CubicTable& table,
                             const KernelChoice& kernels);

// taps rows (window, oldest first) combined with one TapTable phase; half
// hands the row to an exact 2:1 kernel in the packed form.
void tapColumn(uint32_t* dst, const uint32_t* const* window, const int32_t* table, int32_t taps,
               int32_t count, int32_t phase, HalfSize half, const KernelChoice& kernels);

// Linear interpolation along a row, destination pixel k at start + k * step:
// ranges.left copies of src[0] (positions before it), ranges.middle blends,
// ranges.right copies of the pixel at the position that follows the middle.
void linearRow(uint32_t* dst, const uint32_t* src, RowRanges ranges, int32_t start, int32_t step,
               const KernelChoice& kernels);

// Blend of two rows with weight F = bits 8..15 of fraction for the lower.
void linearColumn(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, int32_t count,
                  int32_t fraction, const KernelChoice& kernels);

}  // namespace zelmar
