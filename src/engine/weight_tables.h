// Weight tables: the fixed cubic table and the widened TapTables.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace zelmar {

constexpr int32_t kPhases = 256;
constexpr int32_t kWeightOne = 16384;  // 1.0 with 14 fractional bits

// Fills the 256 phases of one CubicTable half (1024 words) for parameter a,
// in the scalar layout or the packed one.
void buildCubicTable(int32_t* half, double a, bool packed);
// Allocates engine.cubicTable and fills both halves with a = -0.75.
bool buildCubicTables(ResizeEngine& engine);

// Entry of kernel coordinate pos (1/256 source pixel, centre 128 x taps).
int32_t tapIndex(int32_t pos, int32_t taps);

enum class TapKernel {
  Tent,             // filter mode 3, either direction
  CubicHorizontal,  // filter mode 4, a = -1
  CubicVertical,    // filter mode 4, a = -0.75
};
// Fills 256 x taps entries for a shrink from src to act pixels.
void fillTapTable(int32_t* table, TapKernel kind, int32_t src, int32_t act, int32_t taps);
// Corrects each phase's sum toward 16384 and, when simdEnabled, packs it.
void normaliseTapTable(int32_t* table, int32_t taps);

// Taps per phase for a direction that shrinks from src to act.
int32_t tentTapCount(int32_t src, int32_t act);
int32_t cubicTapCount(int32_t src, int32_t act);

}  // namespace zelmar
