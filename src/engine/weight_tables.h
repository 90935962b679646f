// Weight tables: the fixed cubic table and the widened TapTables.
#pragma once

#include <cstdint>
#include <memory>

#include "kernels/fixed_point.h"
#include "kernels/kernels.h"

namespace zelmar {

// Fills the 256 phases of one CubicTable half (1024 words) for parameter a,
// in the scalar layout or the packed one.
void buildCubicTable(int32_t* half, double a, bool packed);
// Both halves with a = -0.75; null when the allocation fails.
std::unique_ptr<CubicTable> makeCubicTable();

// Entry of kernel coordinate pos (1/256 source pixel, centre 128 x taps).
int32_t tapIndex(int32_t pos, int32_t taps);

enum class TapKernel {
  Tent,             // the linear filter, either direction
  CubicHorizontal,  // the cubic filter, a = -1
  CubicVertical,    // the cubic filter, a = -0.75
};
// Fills 256 x taps entries for a shrink from src to act pixels.
void fillTapTable(int32_t* table, TapKernel kind, int32_t src, int32_t act, int32_t taps);
// Corrects each phase's sum toward 16384 and, for the packed form, packs it.
void normaliseTapTable(int32_t* table, int32_t taps, FilterForm form);

// Taps per phase for a direction that shrinks from src to act.
int32_t tentTapCount(int32_t src, int32_t act);
int32_t cubicTapCount(int32_t src, int32_t act);

}  // namespace zelmar
