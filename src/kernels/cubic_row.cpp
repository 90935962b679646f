// SPDX-License-Identifier: MIT
// Fixed 4-tap cubic along a row: its passes (packed, scalar and wide) over
// the edge ranges (the truncating scalar combination, run through the
// packed kernels in the packed form), the scalar middle range and the
// packed middle range, and the portable packed kernels.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/kernels.h"
#include "kernels/passes.h"
#include "kernels/lanes.h"

namespace zelmar {

namespace {

constexpr int32_t kRoundingHalf = 8192;  // the packed combination rounds

// Scalar combination: no rounding term, the sum clamped to 22 bits and
// truncated by the shift; the fourth byte 0 unless it is filtered too. The
// clamp keeps bits 14..21 a valid byte, so no second clamp is needed after
// the shift.
uint32_t scalarCubic(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3, const int32_t* w,
                     int32_t channels) {
  uint32_t pixel = 0;
  for (int shift = 0; shift < 8 * channels; shift += 8) {
    int32_t sum = int32_t(t0 >> shift & 0xFF) * w[0] + int32_t(t1 >> shift & 0xFF) * w[1] +
                  int32_t(t2 >> shift & 0xFF) * w[2] + int32_t(t3 >> shift & 0xFF) * w[3];
    if (sum < 0) sum = 0;
    if (sum > 0x3FFFFF) sum = 0x3FFFFF;
    pixel |= uint32_t(sum >> 14) << shift;
  }
  return pixel;
}

// How the packed cubic row writes its pixels: as bytes (cubicRow's
// rounding), or as the wide lanes of an intermediate row.
struct BytePixels {
  using Pixel = uint32_t;
  static constexpr Pixel kNoFourthByte = 0x00FFFFFFu;
  static void row(const PackedKernels& p, Pixel* dst, const uint32_t* src, int32_t count,
                  const RowSample* samples, const int32_t* weights, int32_t half) {
    p.cubicRow(dst, src, count, samples, weights, half);
  }
  static bool hasGroups(const PackedKernels& p) { return p.cubicRowGroups != nullptr; }
  static void groups(const PackedKernels& p, Pixel* dst, const uint32_t* src, int32_t groups,
                     const RowSample* samples, const int32_t* groupWeights) {
    p.cubicRowGroups(dst, src, groups, samples, groupWeights);
  }
};

struct WidePixels {
  using Pixel = uint64_t;
  static constexpr Pixel kNoFourthByte = 0x0000FFFFFFFFFFFFull;
  static void row(const PackedKernels& p, Pixel* dst, const uint32_t* src, int32_t count,
                  const RowSample* samples, const int32_t* weights, int32_t) {
    p.cubicRowWide(dst, src, count, samples, weights);
  }
  static bool hasGroups(const PackedKernels& p) { return p.cubicRowGroupsWide != nullptr; }
  static void groups(const PackedKernels& p, Pixel* dst, const uint32_t* src, int32_t groups,
                     const RowSample* samples, const int32_t* groupWeights) {
    p.cubicRowGroupsWide(dst, src, groups, samples, groupWeights);
  }
};

// The packed middle range: pixels first onward of the plan's row, or, with
// no samples planned (the odd pixels of a doubled row), samples worked out
// here a block at a time on the stack. The plan's whole groups of eight go
// to the group kernel, the pixels before and after them to the per-phase one.
template <typename Out>
void packedMiddle(typename Out::Pixel* dst, const uint32_t* src, int32_t count, int32_t position,
                  int32_t step, const RowWeights& weights, const PackedKernels& packed,
                  const RowPlan* plan, int32_t first) {
  if (plan && plan->samples) {
    const RowSample* samples = plan->samples + first;
    int32_t done = 0;
    if (plan->groupWeights && Out::hasGroups(packed)) {
      const int32_t head = std::min(count, (8 - first % 8) % 8);
      Out::row(packed, dst, src, head, samples, weights.words, kRoundingHalf);
      const int32_t groups = (count - head) / 8;
      Out::groups(packed, dst + head, src, groups, samples + head,
                  plan->groupWeights + (first + head) / 8 * kRowGroupWords);
      done = head + 8 * groups;
    }
    Out::row(packed, dst + done, src, count - done, samples + done, weights.words, kRoundingHalf);
    return;
  }
  constexpr int32_t kBlock = 256;
  RowSample block[kBlock];
  for (int32_t k = 0; k < count; k += kBlock) {
    const int32_t n = std::min(kBlock, count - k);
    planRowSamples(block, n, position + k * step, step, -1, weights.wordsPerPhase);
    Out::row(packed, dst + k, src, n, block, weights.words, kRoundingHalf);
  }
}

// The middle range of an exact 2x enlargement, whose pixels pair up on the
// source pixels: pixels 2j and 2j + 1 of a pair read the same four taps
// n - 1 to n + 2, so no pixel needs its own taps or weights.
// writePairs(out, base, pairs) writes the pairs of source pixels base[0 ..
// pairs - 1] to out[0 .. 2 pairs - 1]. A range that starts on the second
// pixel of a pair, or ends on a first, runs that pixel through the
// per-pixel kernel.
template <typename Out, typename WritePairs>
void pairedMiddle(typename Out::Pixel* dst, const uint32_t* src, int32_t count, int32_t position,
                  const RowWeights& weights, const PackedKernels& packed, WritePairs writePairs) {
  constexpr int32_t kStep = 0x8000;
  int32_t k = 0;
  if (position & kStep) {
    packedMiddle<Out>(dst, src, 1, position, kStep, weights, packed, nullptr, 0);
    ++k;
    position += kStep;
  }
  const int32_t pairs = (count - k) / 2;
  if (pairs > 0) writePairs(dst + k, src + (position >> 16), pairs);
  k += 2 * pairs;
  position = advanced(position, 2 * pairs, kStep);
  if (k < count)
    packedMiddle<Out>(dst + k, src, count - k, position, kStep, weights, packed, nullptr, 0);
}

// Byte pairs as two column combinations of the row against itself shifted
// by -1, 0, 1 and 2 pixels: makePairs(base, n, firsts, seconds) gives the
// first and second pixels of n pairs, in the scratch given or elsewhere,
// which are then interleaved a chunk at a time.
template <typename MakePairs>
void interleavePairs(uint32_t* out, const uint32_t* base, int32_t pairs, MakePairs makePairs) {
  using PixelPairs = std::pair<const uint32_t*, const uint32_t*>;
  constexpr int32_t kChunk = 256;
  uint32_t firstScratch[kChunk], secondScratch[kChunk];
  for (int32_t done = 0; done < pairs;) {
    const int32_t n = std::min(pairs - done, kChunk);
    const PixelPairs made = makePairs(base + done, n, firstScratch, secondScratch);
    for (int32_t j = 0; j < n; ++j) {
      out[2 * (done + j)] = made.first[j];
      out[2 * (done + j) + 1] = made.second[j];
    }
    done += n;
  }
}

// Pixels at n and n + 1/2 (the engine geometry): phase 0, whose weights 0,
// 16384, 0, 0 give pixel n back exactly, and phase 128.
void doubledMiddle(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                   const int32_t* packedHalf, const RowWeights& weights,
                   const PackedKernels& packed) {
  using PixelPairs = std::pair<const uint32_t*, const uint32_t*>;
  const int32_t* halfway = packedHalf + 4 * 128;
  pairedMiddle<BytePixels>(
      dst, src, count, position, weights, packed,
      [&](uint32_t* out, const uint32_t* base, int32_t pairs) {
        interleavePairs(out, base, pairs,
                        [&](const uint32_t* b, int32_t n, uint32_t*, uint32_t* seconds) {
                          packed.cubicColumn(seconds, b - 1, b, b + 1, b + 2, n, halfway);
                          return PixelPairs{b, seconds};
                        });
      });
}

// Pixels at n + 1/4 and n + 3/4 (pixel centres aligned): phases 64 and 192,
// made together; a wide row's kernel writes the pairs in place.
void quarterDoubledMiddle(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                          const int32_t* packedHalf, const RowWeights& weights,
                          const PackedKernels& packed) {
  using PixelPairs = std::pair<const uint32_t*, const uint32_t*>;
  const int32_t* const phases[2] = {packedHalf + 4 * 64, packedHalf + 4 * 192};
  pairedMiddle<BytePixels>(
      dst, src, count, position, weights, packed,
      [&](uint32_t* out, const uint32_t* base, int32_t pairs) {
        interleavePairs(out, base, pairs,
                        [&](const uint32_t* b, int32_t n, uint32_t* firsts, uint32_t* seconds) {
                          uint32_t* const outputs[2] = {firsts, seconds};
                          packed.cubicColumns(outputs, phases, 2, b - 1, b, b + 1, b + 2, n);
                          return PixelPairs{firsts, seconds};
                        });
      });
}

void quarterDoubledMiddle(uint64_t* dst, const uint32_t* src, int32_t count, int32_t position,
                          const int32_t* packedHalf, const RowWeights& weights,
                          const PackedKernels& packed) {
  pairedMiddle<WidePixels>(dst, src, count, position, weights, packed,
                           [&](uint64_t* out, const uint32_t* base, int32_t pairs) {
                             packed.cubicRowDoubledWide(out, base, pairs, packedHalf + 4 * 64,
                                                        packedHalf + 4 * 192);
                           });
}

// The taps of edge pixels, source pixels first to last with the indices
// outside the row reading its end pixels, in a few pixels of scratch. False
// when they do not fit.
constexpr int32_t kEdgeTaps = 8;
bool clampedTaps(uint32_t* taps, const uint32_t* src, int32_t srcWidth, int32_t first, int32_t last) {
  if (last - first + 1 > kEdgeTaps) return false;
  for (int32_t i = first; i <= last; ++i) taps[i - first] = src[std::clamp(i, 0, srcWidth - 1)];
  return true;
}

// One wide pixel from four taps and one packed phase, as cubicRowWide
// computes it.
uint64_t wideCubic(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3, const int32_t* words) {
  using namespace lanes;
  Lanes32 sum = splat32(kWideRowHalf);
  pairMultiplyAdd(sum, widen(t0), widen(t1), words[0]);
  pairMultiplyAdd(sum, widen(t2), widen(t3), words[2]);
  return packWide(shiftRight(sum, kWideRowShift));
}

// Edge pixels, count of them from position on: every tap outside the row
// reads the row's end pixel. In the packed form they run through the packed
// kernel over the clamped taps: with a rounding term of 0 that is the
// scalar combination on bytes 0 to 2 (the clamp of the sum to 22 bits and
// the shift by 14 are the shift and the two saturations), with 8192 the
// middle's own. Wide rows always round.
template <typename Out, bool kPacked>
void edgeRange(typename Out::Pixel* dst, const uint32_t* src, int32_t count, int32_t position,
               const RowPass& pass) {
  if (count <= 0) return;
  constexpr bool kWide = std::is_same_v<Out, WidePixels>;
  const int32_t step = pass.step, srcWidth = pass.srcWidth;
  const RowWeights& weights = pass.plan.weights;
  const bool fourthByte = pass.channels == 4;
  const int32_t firstTap = (position >> 16) - 1;
  const int32_t lastTap = int32_t((int64_t(position) + int64_t(count - 1) * step) >> 16) + 2;
  uint32_t taps[kEdgeTaps];
  if (kPacked && clampedTaps(taps, src, srcWidth, firstTap, lastTap)) {
    constexpr int32_t kBlock = 256;
    RowSample samples[kBlock];
    for (int32_t k = 0; k < count; k += kBlock) {
      const int32_t n = std::min(kBlock, count - k);
      const int32_t at = int32_t(uint32_t(position) + uint32_t(k) * uint32_t(step));
      planRowSamples(samples, n, at, step, -1 - firstTap, weights.wordsPerPhase);
      Out::row(*pass.packed, dst + k, taps, n, samples, weights.words, pass.edgeHalf);
      if (!fourthByte)
        for (int32_t i = 0; i < n; ++i) dst[k + i] &= Out::kNoFourthByte;
    }
    return;
  }
  const CubicTable& table = *pass.cubic;
  auto at = [&](int32_t i) { return src[std::clamp(i, 0, srcWidth - 1)]; };
  for (int32_t k = 0; k < count; ++k, position = advanced(position, 1, step)) {
    const int32_t n = position >> 16;
    if constexpr (kWide) {
      dst[k] = wideCubic(at(n - 1), at(n), at(n + 1), at(n + 2), table.packed + 4 * phaseOf(position));
      if (!fourthByte) dst[k] &= Out::kNoFourthByte;
    } else {
      dst[k] = scalarCubic(at(n - 1), at(n), at(n + 1), at(n + 2),
                           table.scalar + 4 * phaseOf(position), pass.channels);
    }
  }
}

}  // namespace

void cubicRowPortable(uint32_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights, int32_t half) {
  using namespace lanes;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t* taps = src + samples[k].pixel;
    const int32_t* words = weights + samples[k].weights;  // w01 w01 w23 w23
    Lanes32 sum = splat32(half);
    pairMultiplyAdd(sum, widen(taps[0]), widen(taps[1]), words[0]);
    pairMultiplyAdd(sum, widen(taps[2]), widen(taps[3]), words[2]);
    dst[k] = packSaturate(shiftRight(sum, 14));
  }
}

void cubicRowWidePortable(uint64_t* dst, const uint32_t* src, int32_t count,
                          const RowSample* samples, const int32_t* weights) {
  using namespace lanes;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t* taps = src + samples[k].pixel;
    const int32_t* words = weights + samples[k].weights;
    Lanes32 sum = splat32(kWideRowHalf);
    pairMultiplyAdd(sum, widen(taps[0]), widen(taps[1]), words[0]);
    pairMultiplyAdd(sum, widen(taps[2]), widen(taps[3]), words[2]);
    dst[k] = packWide(shiftRight(sum, kWideRowShift));
  }
}

void cubicRowDoubledWidePortable(uint64_t* dst, const uint32_t* src, int32_t pairs,
                                 const int32_t* first, const int32_t* second) {
  for (int32_t j = 0; j < pairs; ++j) {
    const uint32_t* t = src + j - 1;
    dst[2 * j] = wideCubic(t[0], t[1], t[2], t[3], first);
    dst[2 * j + 1] = wideCubic(t[0], t[1], t[2], t[3], second);
  }
}

namespace {

// The bits of a 16.16 position that place it within half a pixel, to the
// 1/256 pixel the kernels read: the bits below only round.
constexpr int32_t kWholePhases = 0x7F00;

// The middle range: the exact-2x pairings where the positions allow them,
// else the plan's per-pixel kernels; rows of bytes in the scalar form run
// the truncating combination.
template <typename Out, bool kPacked>
void middleRange(typename Out::Pixel* dst, const uint32_t* src, int32_t count, int32_t position,
                 const RowPass& pass) {
  if (count <= 0) return;
  const PackedKernels& packed = *pass.packed;
  const CubicTable& table = *pass.cubic;
  const int32_t step = pass.step;
  const bool doubled = step == 0x8000;
  if constexpr (!kPacked) {
    for (int32_t k = 0; k < count; ++k) {
      const int32_t at = position + k * step;
      const uint32_t* taps = src + (at >> 16) - 1;
      dst[k] = scalarCubic(taps[0], taps[1], taps[2], taps[3], table.scalar + 4 * phaseOf(at),
                           pass.channels);
    }
    return;
  }
  if constexpr (std::is_same_v<Out, BytePixels>) {
    if (doubled && (position & kWholePhases) == 0) {
      doubledMiddle(dst, src, count, position, table.packed, pass.plan.weights, packed);
      return;
    }
  }
  if (doubled && (position & kWholePhases) == 0x4000)
    quarterDoubledMiddle(dst, src, count, position, table.packed, pass.plan.weights, packed);
  else
    packedMiddle<Out>(dst, src, count, position, step, pass.plan.weights, packed, &pass.plan,
                      pass.ranges.left);
}

// Left pixels have their first tap, or more, before the row; right pixels
// may have their last one or two taps past it.
template <typename Out, bool kPacked>
void filterCubicRow(typename Out::Pixel* dst, const uint32_t* src, const RowPass& pass) {
  const RowRanges ranges = pass.ranges;
  int32_t position = pass.start;
  edgeRange<Out, kPacked>(dst, src, ranges.left, position, pass);
  position = advanced(position, ranges.left, pass.step);
  dst += ranges.left;
  middleRange<Out, kPacked>(dst, src, ranges.middle, position, pass);
  position = advanced(position, ranges.middle, pass.step);
  dst += ranges.middle;
  edgeRange<Out, kPacked>(dst, src, ranges.right, position, pass);
}

}  // namespace

void cubicRowPacked(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  filterCubicRow<BytePixels, true>(dst, src, pass);
}

void cubicRowScalar(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  filterCubicRow<BytePixels, false>(dst, src, pass);
}

void cubicRowWide(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  filterCubicRow<WidePixels, true>(reinterpret_cast<uint64_t*>(dst), src, pass);
}

RowPass cubicRowPass(const PackedKernels& packed, const ArithmeticForms& forms,
                     const CubicTable& table, RowRanges ranges, int32_t start, int32_t step,
                     int32_t srcWidth, const RowPlan& plan, bool wide) {
  RowPass pass;
  const bool packedForm = forms.filters == FilterForm::Packed;
  pass.run = wide ? cubicRowWide : packedForm ? cubicRowPacked : cubicRowScalar;
  pass.packed = &packed;
  pass.ranges = ranges;
  pass.start = start;
  pass.step = step;
  pass.srcWidth = srcWidth;
  pass.cubic = &table;
  pass.plan = plan;
  pass.edgeHalf = forms.roundedEdges ? kRoundingHalf : 0;
  pass.channels = forms.fourthByteFiltered ? 4 : 3;
  return pass;
}

void planRowSamples(RowSample* out, int32_t count, int32_t position, int32_t step,
                    int32_t firstTap, int32_t weightsPerPhase) {
  // Positions wrap as 32-bit values, as the position-stepping loops' do.
  uint32_t pos = uint32_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint32_t(step)) {
    out[k].pixel = (int32_t(pos) >> 16) + firstTap;
    out[k].weights = int32_t((pos >> 8) & 255) * weightsPerPhase;
  }
}

}  // namespace zelmar
