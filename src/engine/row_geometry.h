// Where a frame's rows sample: the 16.16 steps and starts of each mode, the
// split of a row into the ranges of its filter, and the exact 2:1 shrinks
// that go to the half-size kernels. Setup plans the rows with these and the
// drivers step through the same positions.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "kernels/kernels.h"

namespace zelmar {

// Start fraction (0 to 0x8000) of a 16.16 step.
int32_t startPhase(int32_t step);
// 16.16 step of the ring driver (linear and cubic filters): the plain ratio.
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

// cubicRow: left = positions below 1.0, right = positions at or past srcWidth - 2.
RowRanges cubicRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step);
// linearRow: no left range, right = positions at or past srcWidth - 1.
RowRanges linearRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step);
// tapRow (start 0): as many pixels at each end as have a tap outside the row.
RowRanges tapRowRanges(int32_t width, int32_t taps, int32_t step);

// The half-size kernel of an exact 2:1 shrink of the linear and cubic
// filters in the engine geometry, or None. Those kernels centre output i on
// source pixel 2i.
inline HalfSize halfSizeOf(FilterMode mode, int32_t step) {
  if (step != 0x20000) return HalfSize::None;
  return mode == kFilterCubic ? HalfSize::Cubic5 : mode == kFilterLinear ? HalfSize::Tent3 : HalfSize::None;
}

// The half-size kernel of one direction of a set-up engine's packed form:
// in the engine geometry as above; in the centred geometry, whose exact 2:1
// samples between pixels 2i and 2i + 1, the kernel whose weights are those
// of the direction's TapTable at that phase, when it has one.
HalfSize halfSizeOf(const ResizeEngine& engine, int32_t step, const int32_t* packedTable,
                    int32_t taps);

// Where the rows or columns of a separable filter sample: position
// start + k * step (16.16) for destination pixel or row k.
struct AxisSampling {
  int32_t step = 0;
  int32_t start = 0;
};
AxisSampling horizontalSampling(const ResizeEngine& engine);
AxisSampling verticalSampling(const ResizeEngine& engine);

// How every row of a frame is filtered horizontally.
struct HorizontalRows {
  int32_t step = 0;
  int32_t start = 0;
  RowRanges ranges;
  HalfSize half = HalfSize::None;
};
HorizontalRows horizontalRows(const ResizeEngine& engine);

}  // namespace zelmar
