// Engine setup: everything a frame needs is chosen, allocated and computed
// here, so the frame path only runs kernels.
#include <cstdint>
#include <new>

#include "engine/engine.h"
#include "engine/row_geometry.h"
#include "engine/weight_tables.h"
#include "kernels/row_plan.h"

namespace zelmar {

namespace {

// Whether the drivers can serve a source of this size in this mode: every
// position must fit in 16.16, and the kernels read a fixed number of pixels
// or rows from each edge without bounds tests.
bool sourceFits(FilterMode mode, int32_t srcW, int32_t srcH) {
  if (srcW > kMaxSourceSize || srcH > kMaxSourceSize) return false;
  const SourceMinimum least = minimumSource(mode);
  return srcW >= least.width && srcH >= least.height;
}

// Taps of one direction of the linear and cubic filters: a fixed count
// where it does not shrink, a widened kernel's where it does.
int32_t tapCountOf(FilterMode mode, int32_t src, int32_t act) {
  if (src <= act) return mode == kFilterLinear ? 2 : 4;
  return mode == kFilterLinear ? tentTapCount(src, act) : cubicTapCount(src, act);
}

// A shrinking direction's TapTable, normalised in the layout of the filter
// form. False when the allocation fails.
bool prepareTapTable(FilterMode mode, int32_t src, int32_t act, TapKernel cubicKind,
                     FilterForm form, int32_t tapCount, std::size_t entries,
                     OwnedArray<int32_t>& table) {
  if (entries == 0) return true;
  table = allocateArray<int32_t>(entries);
  if (!table) return false;
  fillTapTable(table.get(), mode == kFilterLinear ? TapKernel::Tent : cubicKind, src, act,
               tapCount);
  normaliseTapTable(table.get(), tapCount, form);
  return true;
}

// The row buffers of one band in the engine's mode: four rows of the
// active width (twice the words when wide) for the fixed cubic, vTapCount
// ring rows with the doubled index for the linear and cubic filters, none
// for the stretch copies.
RowBufferSizes rowBufferSizes(const ResizeEngine& engine, int32_t vTapCount, bool wideRows) {
  RowBufferSizes sizes;
  if (engine.filterMode == kFilterFixedCubic) {
    sizes.rowLength = std::size_t(engine.activeWidth) * (wideRows ? 2 : 1);
    sizes.blockElements = 4 * sizes.rowLength;
  } else if (engine.filterMode == kFilterLinear || engine.filterMode == kFilterCubic) {
    sizes.rowLength = std::size_t(ringRowLength(engine.activeWidth, wideRows));
    sizes.blockElements = std::size_t(vTapCount) * sizes.rowLength;
    sizes.ringEntries = std::size_t(2) * vTapCount - 1;
  }
  return sizes;
}

// What setup will allocate for an engine whose fields are set, and whether
// its intermediate rows are wide, which their sizes follow.
EnginePlan planOf(const ResizeEngine& engine) {
  EnginePlan plan;
  plan.activeHeight = engine.activeHeight;
  const FilterMode mode = engine.filterMode;
  const bool shrinksH = engine.sourceWidth > engine.activeWidth;
  const bool shrinksV = engine.sourceHeight > engine.activeHeight;
  const bool taps = mode == kFilterLinear || mode == kFilterCubic;
  if (taps) {
    plan.hTapCount = tapCountOf(mode, engine.sourceWidth, engine.activeWidth);
    plan.vTapCount = tapCountOf(mode, engine.sourceHeight, engine.activeHeight);
    if (shrinksH) plan.hTapTableEntries = std::size_t(kPhases) * plan.hTapCount;
    if (shrinksV) plan.vTapTableEntries = std::size_t(kPhases) * plan.vTapCount;
  }
  plan.cubicTable = mode == kFilterFixedCubic || (mode == kFilterCubic && (!shrinksH || !shrinksV));
  if (engine.kernels.packedFilters()) {
    if (taps && shrinksH)
      plan.rowPlanBytes = OwnedRowPlan::bytesFor(RowFilter::Tap, *engine.kernels.packed,
                                                 plan.hTapCount, engine.activeWidth);
    else if (mode == kFilterFixedCubic || mode == kFilterCubic)
      plan.rowPlanBytes = OwnedRowPlan::bytesFor(RowFilter::Cubic, *engine.kernels.packed, 4,
                                                 engine.activeWidth);
  }
  plan.wideRows = engine.geometry == SamplingGeometry::Centred && engine.kernels.packedFilters() &&
                  plan.cubicTable && !shrinksH && !shrinksV &&
                  engine.activeHeight > engine.sourceHeight;
  plan.rows = rowBufferSizes(engine, plan.vTapCount, plan.wideRows);
  return plan;
}

// The plan of the packed cubic and tap row filters: where each destination
// pixel of a row reads (the positions the drivers step through) and the
// horizontal weights laid out for the engine's kernel set. The scalar forms
// read the tables directly and need none, as do the linear rows, which step
// their own positions. False when an allocation fails.
bool planHorizontalRows(ResizeEngine& engine) {
  if (!engine.kernels.packedFilters()) return true;
  const HorizontalRows h = horizontalRows(engine);
  RowGeometry g;
  g.width = engine.activeWidth;
  g.start = h.start;
  g.step = h.step;
  if (engine.hTapTable) {
    g.firstTap = 1 - engine.hTapCount / 2, g.taps = engine.hTapCount;
    return engine.hPlan.build(RowFilter::Tap, *engine.kernels.packed, engine.hTapTable.get(), g);
  }
  if (engine.filterMode == kFilterFixedCubic || engine.filterMode == kFilterCubic) {
    g.firstTap = -1, g.taps = 4;
    return engine.hPlan.build(RowFilter::Cubic, *engine.kernels.packed, engine.cubicTable->packed, g);
  }
  return true;
}

bool prepareEngine(ResizeEngine& engine) {
  const int32_t srcW = engine.sourceWidth, srcH = engine.sourceHeight;
  const FilterMode mode = engine.filterMode;
  const FilterForm form = engine.kernels.arithmetic.filters;
  const EnginePlan& plan = engine.plan;
  engine.hTapCount = plan.hTapCount;
  engine.vTapCount = plan.vTapCount;
  // The engine geometry widens the horizontal cubic with a = -1, the
  // centred one with the vertical kernel's a = -0.75.
  const TapKernel horizontal = engine.geometry == SamplingGeometry::Centred ? TapKernel::CubicVertical
                                                                    : TapKernel::CubicHorizontal;
  if (!prepareTapTable(mode, srcW, engine.activeWidth, horizontal, form, plan.hTapCount,
                       plan.hTapTableEntries, engine.hTapTable) ||
      !prepareTapTable(mode, srcH, engine.activeHeight, TapKernel::CubicVertical, form,
                       plan.vTapCount, plan.vTapTableEntries, engine.vTapTable))
    return false;
  engine.hHalf = halfSizeOf(engine, horizontalSampling(engine).step, engine.hTapTable.get(),
                           engine.hTapCount);
  engine.vHalf = halfSizeOf(engine, verticalSampling(engine).step, engine.vTapTable.get(),
                           engine.vTapCount);
  if (plan.cubicTable) {
    engine.cubicTable = makeCubicTable();
    if (!engine.cubicTable) return false;
  }
  return allocateRowBuffers(engine, engine.rows) && planHorizontalRows(engine);
}

// The engine's fields for config, before anything is allocated.
void configure(ResizeEngine& engine, const EngineConfig& config) {
  engine = ResizeEngine{};
  engine.picture = config.picture;
  engine.activeWidth = config.picture.width;
  engine.activeHeight = config.picture.height;
  engine.filterMode = config.mode;
  engine.fillColour = config.fillColour;
  engine.letterbox = config.letterbox;
  engine.sourceWidth = config.sourceWidth;
  engine.sourceHeight = config.sourceHeight;
  engine.geometry = config.geometry;
  engine.opaque = config.fourthByte == FourthByteRule::Opaque;
  engine.kernels.packed = config.kernels ? config.kernels : &bestPackedKernels();
  engine.kernels.arithmetic = config.arithmetic;
  engine.kernels.arithmetic.roundedEdges = config.geometry == SamplingGeometry::Centred;
  engine.kernels.arithmetic.fourthByteFiltered = config.fourthByte == FourthByteRule::Channel;
  // At equal sizes the centred positions are whole, where every filter's
  // weights are 0 but for one 1.0; only the engine's fourth byte (0 at the
  // edges and in the scalar forms) would differ from the source.
  engine.copiesSource = config.geometry == SamplingGeometry::Centred &&
                        config.fourthByte != FourthByteRule::Engine &&
                        engine.activeWidth == engine.sourceWidth &&
                        engine.activeHeight == engine.sourceHeight;
}

bool sizesServed(const ResizeEngine& engine) {
  return checkSizes(engine.filterMode, engine.activeWidth, engine.activeHeight, engine.sourceWidth,
                    engine.sourceHeight) == SizeProblem::None;
}

}  // namespace

SourceMinimum minimumSource(FilterMode mode) {
  // The active size is at least kMinActiveSize, so a source narrower than
  // these is never shrunk: the fixed cubic's rows read pixels 0 to 2 from
  // the left edge, and the ring starts with rows 0 and 1 (linear) or 0 to 2
  // (cubic), pixels 0 to 2 alike.
  switch (mode) {
    case kFilterFixedCubic: return {3, 1};
    case kFilterLinear: return {1, 2};
    case kFilterCubic: return {3, 3};
    default: return {1, 1};
  }
}

SizeProblem checkSizes(FilterMode mode, int32_t activeWidth, int32_t activeHeight,
                       int32_t srcWidth, int32_t srcHeight) {
  if (activeWidth < kMinActiveSize || activeHeight < kMinActiveSize) return SizeProblem::ActiveTooSmall;
  if (activeWidth > kMaxActiveSize || activeHeight > kMaxActiveSize) return SizeProblem::ActiveTooLarge;
  if (srcWidth < 1 || srcHeight < 1 || !sourceFits(mode, srcWidth, srcHeight)) return SizeProblem::SourceSize;
  return SizeProblem::None;
}

std::size_t EnginePlan::bytes() const {
  return (hTapTableEntries + vTapTableEntries) * sizeof(int32_t) +
         (cubicTable ? sizeof(CubicTable) : 0) + rowPlanBytes + rows.bytes();
}

bool planEngine(const EngineConfig& config, EnginePlan& plan) {
  ResizeEngine engine;
  configure(engine, config);
  if (!sizesServed(engine)) return false;
  plan = planOf(engine);
  return true;
}

bool setupEngine(ResizeEngine& engine, const EngineConfig& config) {
  configure(engine, config);
  if (!sizesServed(engine)) return false;
  engine.plan = planOf(engine);
  if (prepareEngine(engine)) return true;
  engine = ResizeEngine{};
  return false;
}

bool allocateRowBuffers(const ResizeEngine& engine, RowBuffers& buffers) {
  const RowBufferSizes& sizes = engine.plan.rows;
  if (sizes.blockElements == 0) return true;
  buffers.block = allocateArray<uint32_t>(sizes.blockElements);
  if (!buffers.block) return false;
  if (sizes.ringEntries == 0) return true;
  buffers.ring = allocateArray<uint32_t*>(sizes.ringEntries);
  if (!buffers.ring) return false;
  // The ring index is doubled so that any vTapCount consecutive entries
  // from a slot below vTapCount name every ring row once, in cyclic order.
  const std::size_t n = (sizes.ringEntries + 1) / 2;
  for (std::size_t i = 0; i < sizes.ringEntries; ++i)
    buffers.ring[i] = buffers.block.get() + std::ptrdiff_t(i % n * sizes.rowLength);
  return true;
}

}  // namespace zelmar
