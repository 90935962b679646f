// SPDX-License-Identifier: MIT
// Weight tables: the fixed cubic table and the widened TapTables.
#pragma once

#include <cstdint>
#include <memory>

#include "kernels/fixed_point.h"
#include "kernels/kernels.h"

namespace zelmar {

// Fills the 256 phases of one CubicTable half (1024 words) for parameter a,
// in the scalar layout or the packed one.
// With exactSum every phase sums to exactly 16384, as normaliseTapTable
// makes it.
void buildCubicTable(int32_t* half, double a, bool packed, bool exactSum = false);
// Both halves with a = -0.75; null when the allocation fails.
std::unique_ptr<CubicTable> makeCubicTable(bool exactSum = false);

// Entry of kernel coordinate pos (1/256 source pixel, centre 128 x taps).
int32_t tapIndex(int32_t pos, int32_t taps);

enum class TapKernel {
  Tent,             // the linear filter, either direction
  CubicHorizontal,  // the cubic filter, a = -1
  CubicVertical,    // the cubic filter, a = -0.75
};
// Fills 256 x taps entries for a shrink from src to act pixels.
void fillTapTable(int32_t* table, TapKernel kind, int32_t src, int32_t act, int32_t taps);
// Corrects each phase's sum toward 16384 (the shortfall spread evenly over
// the taps) and, for the packed form, packs it. With exactSum every phase
// then sums to exactly 16384: what the even spread leaves over goes one
// unit at a time to the largest weights (the first of equal ones), so that a
// flat colour stays flat at every ratio.
void normaliseTapTable(int32_t* table, int32_t taps, FilterForm form, bool exactSum = false);

// Taps per phase for a direction that shrinks from src to act.
int32_t tentTapCount(int32_t src, int32_t act);
int32_t cubicTapCount(int32_t src, int32_t act);

}  // namespace zelmar
