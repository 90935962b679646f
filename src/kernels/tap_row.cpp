// SPDX-License-Identifier: MIT
// N-tap widened kernel along a row: its passes (packed and scalar) over the
// edge ranges, the middle range (the exact 2:1 kernel of a half size where
// setup gave one) and the portable packed kernel.
#include <algorithm>
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/kernels.h"
#include "kernels/lanes.h"
#include "kernels/passes.h"

namespace zelmar {

namespace {

// Weight of tap j of a phase. Both entries of a packed pair hold the same
// word, so entry j itself carries tap j's weight in its low half (j even) or
// its high half (j odd).
inline int32_t tapWeight(const int32_t* phase, int32_t j, bool packedTable) {
  if (!packedTable) return phase[j];
  return (j & 1) ? lanes::highWeight(phase[j]) : lanes::lowWeight(phase[j]);
}

// The rounding shared by every TapTable form, on bytes 0..2 and, when it is
// filtered, the fourth byte (0 otherwise). pixelAt(j) yields tap j's pixel,
// so the edge ranges can clamp indices.
template <typename PixelAt>
uint32_t scalarTaps(PixelAt pixelAt, const int32_t* phase, int32_t taps, bool packedTable,
                    int32_t channels) {
  int32_t sum[4] = {0, 0, 0, 0};
  for (int32_t j = 0; j < taps; ++j) {
    const uint32_t pixel = pixelAt(j);
    const int32_t w = tapWeight(phase, j, packedTable);
    for (int c = 0; c < channels; ++c) sum[c] += int32_t(pixel >> (8 * c) & 0xFF) * w;
  }
  uint32_t out = 0;
  for (int c = 0; c < channels; ++c) out |= lanes::saturateU8((sum[c] + 8192) >> 14) << (8 * c);
  return out;
}

// Edge pixels in the packed arithmetic. On bytes 0 to 2 the edge combination
// is exactly the packed N-tap one (the same sums, the same rounding, a clamp
// to 0..255), so the range's taps are copied into a scratch row with the
// indices outside the source clamped, filtered there by the packed kernel,
// and the fourth byte cleared unless it is filtered. False (nothing written)
// when the range's taps do not fit the scratch row.
bool packedEdgeRange(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                     int32_t step, const RowWeights& weights, int32_t taps, int32_t srcWidth,
                     const PackedKernels& packed, bool clearFourth) {
  constexpr int32_t kScratch = 512, kMaxCount = 16;
  if (count < 1 || count > kMaxCount) return false;
  const int32_t back = taps / 2 - 1;
  const int32_t firstTap = (position >> 16) - back;
  const int32_t lastTap = ((position + (count - 1) * step) >> 16) - back + taps - 1;
  if (lastTap - firstTap + 1 > kScratch) return false;
  uint32_t scratch[kScratch];
  for (int32_t i = firstTap; i <= lastTap; ++i)
    scratch[i - firstTap] = src[i < 0 ? 0 : i >= srcWidth ? srcWidth - 1 : i];
  RowSample samples[kMaxCount];
  planRowSamples(samples, count, position, step, -back - firstTap, weights.wordsPerPhase);
  packed.tapRow(dst, scratch, count, samples, weights.words, taps);
  if (clearFourth)
    for (int32_t k = 0; k < count; ++k) dst[k] &= 0x00FFFFFFu;
  return true;
}

}  // namespace

void tapRowPortable(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                    const int32_t* table, int32_t taps) {
  using namespace lanes;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t* pixels = src + samples[k].pixel;
    const int32_t* words = table + samples[k].weights;
    Lanes32 sum = splat32(8192);
    for (int32_t j = 0; j < taps; j += 2)
      pairMultiplyAdd(sum, widen(pixels[j]), widen(pixels[j + 1]), words[j]);
    dst[k] = packSaturate(shiftRight(sum, 14));
  }
}

namespace {

template <bool kPacked>
void filterTapRow(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  const PackedKernels& packed = *pass.packed;
  const RowWeights& weights = pass.plan.weights;
  const int32_t* table = pass.table;
  const int32_t taps = pass.taps, step = pass.step, srcWidth = pass.srcWidth;
  const RowRanges ranges = pass.ranges;
  const int32_t back = taps / 2 - 1;  // taps before the centre sample n
  int32_t position = pass.start;

  const bool clearFourth = pass.channels != 4;
  const int32_t last = srcWidth - 1;
  // Edge pixels: every tap outside the row reads the row's end pixel.
  auto edgeRange = [&](int32_t count) {
    if (kPacked && packedEdgeRange(dst, src, count, position, step, weights, taps, srcWidth,
                                   packed, clearFourth)) {
      position = advanced(position, count, step);
    } else {
      for (int32_t k = 0; k < count; ++k, position = advanced(position, 1, step)) {
        const int32_t first = (position >> 16) - back;
        dst[k] = scalarTaps([&](int32_t j) { return src[std::clamp(first + j, 0, last)]; },
                            table + phaseOf(position) * taps, taps, kPacked, pass.channels);
      }
    }
    dst += count;
  };

  edgeRange(ranges.left);

  if (ranges.middle > 0) {
    const int32_t count = ranges.middle;
    if (kPacked && pass.halfRow) {
      pass.halfRow(dst, src + (position >> 16) - back, count);
    } else if (kPacked && pass.plan.samples) {
      const RowSample* at = pass.plan.samples + ranges.left;
      const int32_t period = pass.plan.period;
      if (!(period && packed.tapRowPeriodic(dst, src, count, at, weights.words, taps, period)))
        packed.tapRow(dst, src, count, at, weights.words, taps);
    } else if (kPacked) {
      // No samples planned: work them out a block at a time on the stack.
      constexpr int32_t kBlock = 256;
      RowSample block[kBlock];
      for (int32_t k = 0; k < count; k += kBlock) {
        const int32_t n = std::min(kBlock, count - k);
        planRowSamples(block, n, position + k * step, step, -back, weights.wordsPerPhase);
        packed.tapRow(dst + k, src, n, block, weights.words, taps);
      }
    } else {
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t* first = src + ((position + k * step) >> 16) - back;
        dst[k] = scalarTaps([&](int32_t j) { return first[j]; },
                            table + phaseOf(position + k * step) * taps, taps, false,
                            pass.channels);
      }
    }
    position = advanced(position, count, step);
    dst += count;
  }

  edgeRange(ranges.right);
}

// The exact 2:1 row kernel of a half size, from the packed set.
using HalfRow = void (*)(uint32_t* dst, const uint32_t* src, int32_t count);
HalfRow halfRowOf(const PackedKernels& packed, HalfSize half) {
  switch (half) {
    case HalfSize::Cubic5: return packed.halfRow5;
    case HalfSize::Tent3: return packed.halfRow3;
    case HalfSize::Cubic8: return packed.halfRow8;
    case HalfSize::Tent4: return packed.halfRow4;
    case HalfSize::None: break;
  }
  return nullptr;
}

}  // namespace

void tapRowPacked(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  filterTapRow<true>(pass, dst, src);
}

void tapRowScalar(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  filterTapRow<false>(pass, dst, src);
}

RowPass tapRowPass(const PackedKernels& packed, const ArithmeticForms& forms, const int32_t* table,
                   int32_t taps, RowRanges ranges, int32_t start, int32_t step, int32_t srcWidth,
                   HalfSize half, const RowPlan& plan) {
  RowPass pass;
  const bool packedForm = forms.filters == FilterForm::Packed;
  pass.run = packedForm ? tapRowPacked : tapRowScalar;
  pass.packed = &packed;
  pass.ranges = ranges;
  pass.start = start;
  pass.step = step;
  pass.srcWidth = srcWidth;
  pass.table = table;
  pass.taps = taps;
  pass.halfRow = packedForm ? halfRowOf(packed, half) : nullptr;
  pass.plan = plan;
  pass.channels = forms.fourthByteFiltered ? 4 : 3;
  return pass;
}

}  // namespace zelmar
