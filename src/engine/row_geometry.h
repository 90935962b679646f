// SPDX-License-Identifier: MIT
// Where a separable filter's rows sample: the 16.16 steps and starts, and
// the split of a row into the ranges of its filter. Setup plans the passes
// with these once; the passes carry the results.
#pragma once

#include <cstdint>

#include "kernels/kernels.h"

namespace zelmar {

// Start fraction (0 to 0x8000) of a 16.16 step.
int32_t startPhase(int32_t step);
// 16.16 step of the separable filters (but the engine geometry's fixed
// cubic) and of the centred geometry: the plain ratio.
inline int32_t ringStep(int32_t src, int32_t active) {
  return int32_t(int64_t(src) * 65536 / active);
}
// a x b / c in 64 bits, truncated toward zero.
inline int32_t mulDiv(int32_t a, int32_t b, int32_t c) { return int32_t(int64_t(a) * b / c); }
// 16.16 step of the fixed cubic: the plain ratio when shrinking;
// otherwise the first and last pixels line up with the source's first and last.
inline int32_t fixedCubicStep(int32_t src, int32_t active) {
  return active < src ? mulDiv(src, 65536, active) : mulDiv(src - 1, 65536, active - 1);
}

// The fixed cubic: left = positions below 1.0, right = positions at or past
// srcWidth - 2, a pixel whose taps leave the row at both ends on the left.
RowRanges cubicRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step);
// linearRow: no left range, right = positions at or past srcWidth - 1.
RowRanges linearRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step);
// tapRow (start 0): as many pixels at each end as have a tap outside the row.
RowRanges tapRowRanges(int32_t width, int32_t taps, int32_t step);

// Ranges whose edges hold every pixel with a tap, firstTap to lastTap
// relative to the position's whole part, outside the row (the centred
// geometry's rows).
RowRanges rangesWithin(int32_t width, int32_t srcWidth, int32_t start, int32_t step,
                       int32_t firstTap, int32_t lastTap);

}  // namespace zelmar
