// SPDX-License-Identifier: MIT
// Engine setup: the plan's tables, row plan and row buffers allocated and
// computed, and its passes made, so that the frame path only runs them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/drivers.h"
#include "engine/engine.h"
#include "engine/weight_tables.h"
#include "kernels/byte_row_groups.h"
#include "kernels/channel_row_groups.h"
#include "kernels/fixed_point.h"
#include "kernels/lanes.h"
#include "kernels/row_plan.h"

namespace zelmar {

namespace {

// A shrinking direction's TapTable, normalised in the layout of the filter
// form. False when the allocation fails.
bool prepareTapTable(const AxisPlan& axis, int32_t src, int32_t act, FilterForm form,
                     bool exactSum, OwnedArray<int32_t>& table) {
  if (axis.tableEntries == 0) return true;
  table = allocateArray<int32_t>(axis.tableEntries);
  if (!table) return false;
  fillTapTable(table.get(), axis.shape, src, act, axis.taps);
  normaliseTapTable(table.get(), axis.taps, form, exactSum);
  return true;
}

// The fixed kernel of an exact 2:1 shrink of a widened direction in the
// packed form, or None. The engine geometry's kernels centre output i on
// source pixel 2i; the centred geometry's exact 2:1 samples between pixels
// 2i and 2i + 1, all at phase 128, and takes the kernel whose weights are
// those of the direction's TapTable there.
HalfSize halfSizeOf(const EnginePlan& plan, const AxisPlan& axis, const int32_t* packedTable) {
  if (plan.arithmetic.filters != FilterForm::Packed || !packedTable || axis.step != 0x20000)
    return HalfSize::None;
  if (plan.geometry == SamplingGeometry::Engine)
    return axis.shape == TapKernel::Tent ? HalfSize::Tent3 : HalfSize::Cubic5;
  // Every pixel at phase 128 of its first pixel (the start's low byte only
  // rounds); co-sited chroma samples at phase 64, which no fixed kernel
  // serves.
  if ((axis.start >> 8) != 0x80) return HalfSize::None;
  static constexpr int32_t kCubic8[] = {-288, -864, 2144, 7200, 7200, 2144, -864, -288};
  static constexpr int32_t kTent4[] = {2048, 6144, 6144, 2048};
  const int32_t taps = axis.taps;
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

// The plan of the packed cubic and tap row filters: where each destination
// pixel of a row reads and the horizontal weights laid out for the kernel
// set. The scalar forms read the tables directly and need none, as do the
// linear rows, which step their own positions. False when an allocation
// fails.
bool planHorizontalRows(ResizeEngine& engine) {
  const EnginePlan& plan = engine.plan;
  const AxisPlan& h = plan.horizontal;
  if (plan.arithmetic.filters != FilterForm::Packed || h.family == KernelFamily::Linear)
    return true;
  RowGeometry g;
  g.width = plan.picture.width;
  g.start = h.start;
  g.step = h.step;
  g.taps = h.taps;
  g.firstTap = h.family == KernelFamily::Tap ? 1 - h.taps / 2 : -1;
  const int32_t* table = h.family == KernelFamily::Tap ? engine.hTapTable.get()
                                                       : engine.cubicTable->packed;
  return engine.hPlan.build(h.family, *plan.kernels, table, g);
}

// The row pass over pixels of 1 to 3 bytes: every phase's weights as
// 16-bit taps, taken from the family's own table (the linear blend's as
// 64 x (256 - F) and 64 x F), and each picture pixel's sample. False when
// an allocation fails.
bool planChannelRows(ResizeEngine& engine) {
  const EnginePlan& plan = engine.plan;
  const AxisPlan& h = plan.horizontal;
  const int32_t taps = h.taps, width = plan.picture.width;
  engine.channelWeights = allocateArray<int16_t>(std::size_t(kPhases) * std::size_t(taps));
  engine.channelSamples = allocateArray<RowSample>(std::size_t(width));
  if (!engine.channelWeights || !engine.channelSamples) return false;
  int16_t* out = engine.channelWeights.get();
  for (int32_t p = 0; p < kPhases; ++p) {
    for (int32_t j = 0; j < taps; ++j) {
      int32_t w = 0;
      switch (h.family) {
        case KernelFamily::Cubic: w = engine.cubicTable->scalar[4 * p + j]; break;
        case KernelFamily::Tap: {
          // Both entries of a packed pair hold the pair's word.
          const int32_t word = engine.hTapTable[std::size_t(p) * taps + j];
          w = (j & 1) ? lanes::highWeight(word) : lanes::lowWeight(word);
          break;
        }
        case KernelFamily::Linear: w = 64 * (j == 0 ? kPhases - p : p); break;
      }
      out[p * taps + j] = int16_t(w);
    }
  }
  planRowSamples(engine.channelSamples.get(), width, h.start, h.step, channelFirstTap(h), taps);
  const std::size_t groupWords =
      byteRowGroupWords(*plan.kernels, plan.channels, width, taps, plan.wideRows);
  if (groupWords != 0) {
    engine.channelGroups = allocateArray<int32_t>(groupWords);
    if (!engine.channelGroups) return false;
  }
  const std::size_t groupBytes =
      channelGroupStorage(*plan.kernels, plan.channels, taps, h.step, width);
  if (groupBytes == 0) return true;
  engine.pixelGroupStorage = allocateArray<uint8_t>(groupBytes);
  if (!engine.pixelGroupStorage) return false;
  engine.pixelGroups =
      layoutChannelGroups(engine.pixelGroupStorage.get(), engine.channelSamples.get(), width,
                          plan.sourceWidth, engine.channelWeights.get(), taps);
  return true;
}

// The copy an edge range of pixels k .. k + count - 1 reads, its samples
// made offsets into it; none (the range taken pixel by pixel) for 3-byte
// pixels or where the copy would not fit.
EdgeCopy edgeCopyOf(RowSample* samples, int32_t k, int32_t count, int32_t taps, int32_t channels) {
  if (count <= 0 || channels > 2) return {};
  const int32_t from = samples[k].pixel;
  // Sixteen pixels more than the taps reach, for the windows of the group kernels.
  const int64_t pixels = int64_t(samples[k + count - 1].pixel) + taps - from + 16;
  if (pixels * channels > kEdgeCopyBytes) return {};
  for (int32_t i = k; i < k + count; ++i) samples[i].pixel -= from;
  EdgeCopy copy;
  copy.from = from;
  copy.pixels = int32_t(pixels);
  return copy;
}

// The ranges with each edge range that has a copy widened to eight pixels
// where the middle range has them, so that the set's kernels make it in
// one step; the copies in edges.
RowRanges channelEdges(RowSample* samples, RowRanges r, int32_t taps, int32_t channels,
                       EdgeCopy edges[2]) {
  constexpr int32_t kEight = 8;
  const int32_t total = r.total();
  auto widened = [&](int32_t range, int32_t room) {
    return range == 0 ? 0 : std::min(std::max(range, kEight), range + room);
  };
  const int32_t left = widened(r.left, r.middle);
  edges[0] = edgeCopyOf(samples, 0, left, taps, channels);
  if (edges[0].pixels > 0) r.left = left;
  const int32_t right = widened(r.right, total - r.left - r.right);
  edges[1] = edgeCopyOf(samples, total - right, right, taps, channels);
  if (edges[1].pixels > 0) r.right = right;
  r.middle = total - r.left - r.right;
  return r;
}

RowPass channelRowPassOf(const ResizeEngine& engine) {
  const EnginePlan& plan = engine.plan;
  const AxisPlan& h = plan.horizontal;
  ChannelFilter filter;
  filter.channels = plan.channels;
  filter.weights = engine.channelWeights.get();
  filter.taps = h.taps;
  filter.firstTap = channelFirstTap(h);
  filter.half = h.family == KernelFamily::Linear ? 0 : 8192;  // the linear blend truncates
  if (h.family == KernelFamily::Tap) filter.halfSize = halfSizeOf(plan, h, engine.hTapTable.get());
  RowSample* samples = engine.channelSamples.get();
  RowRanges r = channelEdges(samples, plan.rowRanges, h.taps, plan.channels, filter.edges);
  if (engine.channelGroups) {
    const int32_t n = plan.channels, total = r.total();
    const std::ptrdiff_t words = byteGroupWords(h.taps);
    int32_t* const records = engine.channelGroups.get();
    // The ends' groups after the middle's, the left end's first.
    int32_t* const end = records + std::ptrdiff_t(byteRowGroupWords(
                                       *plan.kernels, n, plan.picture.width, h.taps, plan.wideRows));
    int32_t* const ends[2] = {end - kEdgeGroups * words, end - kRightEdgeGroups * words};
    if (filter.halfSize == HalfSize::None) {
      filter.groups = layoutByteRowGroups(records, samples + r.left, r.middle, filter.weights,
                                          filter.taps, filter.channels);
      // The middle's last pixels, whose windows would pass its last tap,
      // join the right range, whose copy has room for them.
      const int32_t tail = r.middle - filter.groups.groups * 8 / n;
      EdgeCopy& right = filter.edges[1];
      if (tail > 0 && (r.right + tail) * n <= kRightEdgeGroups * 8 &&
          (r.right == 0 || right.pixels > 0)) {
        for (int32_t k = total - r.right; k < total; ++k) samples[k].pixel += right.from;
        const EdgeCopy wider =
            edgeCopyOf(samples, total - r.right - tail, r.right + tail, h.taps, n);
        if (wider.pixels > 0) {
          right = wider;
          r.right += tail;
          r.middle -= tail;
        } else {
          right = edgeCopyOf(samples, total - r.right, r.right, h.taps, n);
        }
      }
    }
    const int32_t firsts[2] = {0, total - r.right}, counts[2] = {r.left, r.right};
    for (int side = 0; side < 2; ++side) {
      EdgeCopy& copy = filter.edges[side];
      if (copy.pixels == 0) continue;
      const int32_t most = (side == 0 ? kEdgeGroups - kRightEdgeGroups : kRightEdgeGroups) * 8 / n;
      copy.groups = layoutByteRowGroups(ends[side], samples + firsts[side],
                                        std::min(counts[side], most), filter.weights, filter.taps,
                                        filter.channels, int64_t(copy.pixels) * n);
    }
  }
  filter.pixelGroups = engine.pixelGroups;
  return channelRowPass(*plan.kernels, filter, r, h.start, h.step, plan.sourceWidth,
                        engine.channelSamples.get(), plan.wideRows);
}

// The passes of the separable filters, from the plan and what setup made.
void makeSeparablePasses(ResizeEngine& engine) {
  const EnginePlan& plan = engine.plan;
  const PackedKernels& packed = *plan.kernels;
  const ArithmeticForms& forms = plan.arithmetic;
  const AxisPlan& h = plan.horizontal;
  const AxisPlan& v = plan.vertical;
  if (plan.channels != 4) {
    engine.rowPass = channelRowPassOf(engine);
  } else switch (h.family) {
    case KernelFamily::Cubic:
      engine.rowPass = cubicRowPass(packed, forms, *engine.cubicTable, plan.rowRanges, h.start,
                                    h.step, plan.sourceWidth, engine.hPlan.view(), plan.wideRows);
      break;
    case KernelFamily::Tap:
      engine.rowPass = tapRowPass(packed, forms, engine.hTapTable.get(), h.taps, plan.rowRanges,
                                  h.start, h.step, plan.sourceWidth,
                                  halfSizeOf(plan, h, engine.hTapTable.get()), engine.hPlan.view());
      break;
    case KernelFamily::Linear:
      engine.rowPass = linearRowPass(packed, forms, plan.rowRanges, h.start, h.step);
      break;
  }
  switch (v.family) {
    case KernelFamily::Cubic:
      engine.columnPass = cubicColumnPass(packed, forms, *engine.cubicTable, plan.wideRows);
      break;
    case KernelFamily::Tap:
      engine.columnPass = tapColumnPass(packed, forms, engine.vTapTable.get(), v.taps,
                                        halfSizeOf(plan, v, engine.vTapTable.get()));
      break;
    case KernelFamily::Linear:
      engine.columnPass = linearColumnPass(packed, forms);
      break;
  }
}

// The alpha rule's first and final steps. Straight alpha premultiplies the
// rows that a filter blends and divides each picture row back; the nearest
// filter and the copy take whole source pixels, which need neither, and
// only clear the transparent ones.
void chooseAlphaSteps(ResizeEngine& engine) {
  const EnginePlan& plan = engine.plan;
  const PackedKernels& kernels = *plan.kernels;
  switch (plan.alpha) {
    case AlphaRule::Channel: return;
    case AlphaRule::Premultiplied: engine.finishRow = kernels.clampToAlphaRow; return;
    case AlphaRule::Straight: break;
  }
  if (plan.driver == Driver::Copy || plan.driver == Driver::Nearest) {
    engine.finishRow = kernels.clearTransparentRow;
    return;
  }
  engine.prepareRow = kernels.premultiplyRow;
  engine.finishRow = kernels.unpremultiplyRow;
}

// Everything the plan's passes read, and the passes. False when an
// allocation fails.
bool prepareEngine(ResizeEngine& engine) {
  const EnginePlan& plan = engine.plan;
  if (plan.opaque) engine.finishRow = makeOpaque;
  chooseAlphaSteps(engine);
  switch (plan.driver) {
    case Driver::Copy:
      engine.runRows = copyRows;
      return true;
    case Driver::Nearest:
      engine.directPass = plan.channels != 4 ? channelNearestPass(plan.direct.columns, plan.channels,
                                                                  plan.sourceWidth)
                                             : nearestPass(plan.direct.columns);
      engine.runRows = directRows;
      return true;
    case Driver::Bilinear:
      engine.directPass =
          plan.channels != 4 ? channelBilinearPass(*plan.kernels, plan.direct.columns, plan.channels)
          : plan.direct.roundedWeights
              ? centredBilinearPass(*plan.kernels, plan.direct.columns)
              : bilinearPass(*plan.kernels, plan.arithmetic, plan.direct.columns);
      engine.runRows = directRows;
      engine.heldRow = allocateArray<uint32_t>(plan.heldRowElements);
      return engine.heldRow != nullptr && allocateRowBuffers(plan, engine.rows);
    case Driver::Separable:
      break;
  }
  const FilterForm form = plan.arithmetic.filters;
  // The centred geometry's phases sum to one exactly; the engine geometry
  // keeps its tables as they always were.
  const bool exactSum = plan.geometry == SamplingGeometry::Centred;
  if (!prepareTapTable(plan.horizontal, plan.sourceWidth, plan.picture.width, form, exactSum,
                       engine.hTapTable) ||
      !prepareTapTable(plan.vertical, plan.sourceHeight, plan.picture.height, form, exactSum,
                       engine.vTapTable))
    return false;
  if (plan.cubicTable) {
    engine.cubicTable = makeCubicTable(exactSum);
    if (!engine.cubicTable) return false;
  }
  if (!allocateRowBuffers(plan, engine.rows)) return false;
  if (plan.channels != 4 ? !planChannelRows(engine) : !planHorizontalRows(engine)) return false;
  makeSeparablePasses(engine);
  engine.runRows = separableRows;
  return true;
}

}  // namespace

bool setupEngine(ResizeEngine& engine, const EngineConfig& config) {
  engine = ResizeEngine{};
  if (!planEngine(config, engine.plan)) return false;
  if (prepareEngine(engine)) return true;
  engine = ResizeEngine{};
  return false;
}

RowWalk beginWalk(const EnginePlan& plan, int32_t firstRow, int32_t endRow) {
  RowWalk walk;
  walk.y = firstRow;
  walk.endRow = endRow;
  if (plan.driver == Driver::Separable) {
    const int32_t n = plan.vertical.taps;
    const int64_t position = plan.vertical.start + int64_t(firstRow) * plan.vertical.step;
    // The ring's first window holds source rows whole + 1 - n/2 onward
    // (whole is -1 for a centred position before row 0).
    const int32_t whole = int32_t(position >> 16);
    walk.fraction = int32_t(position & 0xFFFF);
    walk.rowsTaken = whole + 1 - n / 2;
    walk.pending = n;
  }
  return walk;
}

bool allocateRowBuffers(const EnginePlan& plan, RowBuffers& buffers) {
  const RowBufferSizes& sizes = plan.rows;
  if (sizes.scratchElements != 0) {
    buffers.scratch = allocateArray<uint32_t>(sizes.scratchElements);
    if (!buffers.scratch) return false;
  }
  if (sizes.stagedElements != 0) {
    buffers.staged = allocateArray<uint32_t>(sizes.stagedElements);
    if (!buffers.staged) return false;
  }
  if (sizes.blockElements == 0) return true;
  buffers.block = allocateArray<uint32_t>(sizes.blockElements);
  if (!buffers.block) return false;
  // Rows of bytes end within their last word; the column kernels read the
  // rest of it, so it holds zeros rather than whatever the heap left.
  std::memset(buffers.block.get(), 0, sizes.blockElements * sizeof(uint32_t));
  buffers.ring = allocateArray<uint32_t*>(sizes.ringEntries);
  if (!buffers.ring) return false;
  // The ring index is doubled so that any taps consecutive entries from a
  // slot below taps name every ring row once, in cyclic order.
  const std::size_t n = (sizes.ringEntries + 1) / 2;
  for (std::size_t i = 0; i < sizes.ringEntries; ++i)
    buffers.ring[i] = buffers.block.get() + std::ptrdiff_t(i % n * sizes.rowLength);
  return true;
}

}  // namespace zelmar
