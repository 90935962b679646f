#include "engine/row_geometry.h"

namespace zelmar {

namespace {

// Ceiling of a / b for b > 0 and any sign of a.
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The pixels at or past `limit` (16.16) form the right range.
int32_t countFrom(int32_t width, int64_t limit, int32_t start, int32_t step) {
  if (start + int64_t(width - 1) * step < limit) return 0;
  const int64_t first = ceilDiv(limit - start, step);  // first pixel at or past limit
  return int32_t(width - (first > 0 ? first : 0));
}

RowRanges withMiddle(int32_t width, int32_t left, int32_t right) {
  RowRanges r;
  r.left = left;
  r.right = right;
  r.middle = width - left - right;
  return r;
}

}  // namespace

int32_t startPhase(int32_t step) {
  if (step < 0x10000) return 0;
  int32_t fraction = step & 0xFFFF;
  if (fraction == 0) fraction = 0x10000;
  return fraction / 2;
}

RowRanges cubicRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step) {
  int64_t left = (int64_t(step) - start + 65535) / step;  // positions below 1.0
  if (left > width) left = width;
  const int32_t right = countFrom(width, int64_t(srcWidth - 2) * 65536, start, step);
  return withMiddle(width, int32_t(left), right);
}

RowRanges linearRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step) {
  return withMiddle(width, 0, countFrom(width, int64_t(srcWidth - 1) * 65536, start, step));
}

RowRanges tapRowRanges(int32_t width, int32_t taps, int32_t step) {
  // Pixels whose first tap, floor(x) + 1 - taps/2, lies before pixel 0; by
  // symmetry as many at the right end have their last tap past the row.
  const int32_t edge = int32_t((int64_t(taps - 2) / 2 * 65536 + step - 1) / step);
  return withMiddle(width, edge, edge);
}

namespace {

// The centred start: half a step less half a pixel, rounded down.
int32_t centredStart(int32_t step) { return (step - 0x10000) >> 1; }

AxisSampling sampling(const ResizeEngine& engine, int32_t src, int32_t active, bool widened,
                      bool horizontal) {
  AxisSampling a;
  if (engine.geometry == SamplingGeometry::Centred) {
    a.step = ringStep(src, active);
    a.start = centredStart(a.step);
  } else if (engine.filterMode == kFilterFixedCubic) {
    a.step = fixedCubicStep(src, active);
    a.start = startPhase(a.step);
  } else {
    // The ring driver's widened kernels and every vertical position start at 0.
    a.step = ringStep(src, active);
    a.start = (widened || !horizontal) ? 0 : startPhase(a.step);
  }
  return a;
}

// Destination pixels whose position lies below limit (16.16).
int32_t countBelow(int32_t width, int64_t limit, int32_t start, int32_t step) {
  if (start >= limit) return 0;
  const int64_t below = (limit - start + step - 1) / step;
  return below >= width ? width : int32_t(below);
}

// Ranges whose edges hold every pixel with a tap, first to last relative to
// the position's whole part, outside the row.
RowRanges rangesWithin(int32_t width, int32_t srcWidth, int32_t start, int32_t step,
                       int32_t firstTap, int32_t lastTap) {
  const int32_t left = countBelow(width, int64_t(-firstTap) * 65536, start, step);
  int32_t right = countFrom(width, int64_t(srcWidth - lastTap) * 65536, start, step);
  if (left + right > width) right = width - left;  // every tap of a pixel may leave the row
  return withMiddle(width, left, right);
}

}  // namespace

HalfSize halfSizeOf(const ResizeEngine& engine, int32_t step, const int32_t* packedTable,
                    int32_t taps) {
  if (!engine.kernels.packedFilters() || !packedTable) return HalfSize::None;
  if (engine.geometry == SamplingGeometry::Engine) return halfSizeOf(engine.filterMode, step);
  if (step != 0x20000) return HalfSize::None;
  // The centred positions of an exact 2:1 are all at phase 128.
  static constexpr int32_t kCubic8[] = {-288, -864, 2144, 7200, 7200, 2144, -864, -288};
  static constexpr int32_t kTent4[] = {2048, 6144, 6144, 2048};
  const int32_t* phase = packedTable + 128 * taps;
  auto holds = [&](const int32_t* weights, int32_t count) {
    if (count != taps) return false;
    for (int32_t j = 0; j < taps; ++j) {
      const int32_t w = int16_t(uint32_t(phase[j]) >> ((j & 1) * 16) & 0xFFFF);
      if (w != weights[j]) return false;
    }
    return true;
  };
  if (holds(kCubic8, 8)) return HalfSize::Cubic8;
  if (holds(kTent4, 4)) return HalfSize::Tent4;
  return HalfSize::None;
}

AxisSampling horizontalSampling(const ResizeEngine& engine) {
  return sampling(engine, engine.sourceWidth, engine.activeWidth, engine.hTapTable != nullptr,
                  true);
}

AxisSampling verticalSampling(const ResizeEngine& engine) {
  return sampling(engine, engine.sourceHeight, engine.activeHeight, engine.vTapTable != nullptr,
                  false);
}

HorizontalRows horizontalRows(const ResizeEngine& engine) {
  const AxisSampling a = horizontalSampling(engine);
  HorizontalRows h;
  h.step = a.step;
  h.start = a.start;
  h.half = engine.hHalf;
  const int32_t width = engine.activeWidth, srcW = engine.sourceWidth;
  const bool centred = engine.geometry == SamplingGeometry::Centred;
  if (engine.hTapTable) {
    const int32_t taps = engine.hTapCount;
    h.ranges = centred ? rangesWithin(width, srcW, a.start, a.step, 1 - taps / 2, taps / 2)
                       : tapRowRanges(width, taps, a.step);
  } else if (engine.filterMode == kFilterLinear) {
    h.ranges = centred ? rangesWithin(width, srcW, a.start, a.step, 0, 1)
                       : linearRowRanges(width, srcW, a.start, a.step);
  } else {
    h.ranges = cubicRowRanges(width, srcW, a.start, a.step);
  }
  return h;
}

}  // namespace zelmar
