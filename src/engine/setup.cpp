// Engine setup and teardown: everything a frame needs is allocated and
// computed here, so the frame path only runs kernels.
#include <cmath>
#include <cstdint>
#include <new>

#include "engine/double_rounding.h"
#include "engine/engine.h"
#include "engine/switches.h"
#include "engine/weight_tables.h"

namespace zelmar {

namespace {

// Every engine buffer comes from here; a failure is an ordinary null result.
template <typename T>
T* allocateArray(std::size_t count) {
  return new (std::nothrow) T[count];
}

// Whether the drivers can serve a source of this size in this mode: every
// position must fit in 16.16, and the kernels that do not shrink read a
// fixed number of pixels or rows from each edge without bounds tests.
bool sourceFits(int32_t mode, int32_t srcW, int32_t srcH, int32_t activeW, int32_t activeH) {
  if (srcW < 1 || srcH < 1 || srcW > kMaxSourceSize || srcH > kMaxSourceSize) return false;
  const bool shrinksH = srcW > activeW;
  const bool shrinksV = srcH > activeH;
  switch (mode) {
    case kFilterFixedCubic:
      return srcW >= 3;  // cubicRow's left range reads pixels 0, 1 and 2
    case kFilterLinear:
      return shrinksV || srcH >= 2;  // the ring starts with rows 0 and 1
    case kFilterCubic:
      return (shrinksH || srcW >= 3) && (shrinksV || srcH >= 3);  // rows 0 to 2
    default:
      return true;
  }
}

// One direction of modes 3 and 4: the tap count and, when the direction
// shrinks, its TapTable. False when the allocation fails.
bool prepareDirection(int32_t mode, int32_t src, int32_t act, TapKernel cubicKind,
                      int32_t& tapCount, int32_t*& table) {
  if (src <= act) {
    tapCount = mode == kFilterLinear ? 2 : 4;
    return true;
  }
  tapCount = mode == kFilterLinear ? tentTapCount(src, act) : cubicTapCount(src, act);
  table = allocateArray<int32_t>(std::size_t(kPhases) * tapCount);
  if (!table) return false;
  fillTapTable(table, mode == kFilterLinear ? TapKernel::Tent : cubicKind, src, act, tapCount);
  return true;
}

// Storage for words weights whose start is on a cache line, so that no
// 32-byte load of them is split between two lines; storage receives what to
// free. Null when the allocation fails.
int32_t* allocateLineAligned(int32_t*& storage, std::size_t words) {
  constexpr std::size_t kLine = 64;
  storage = allocateArray<int32_t>(words + kLine / 4 - 1);
  if (!storage) return nullptr;
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(storage) % kLine;
  return storage + (kLine - misalignment) % kLine / 4;
}

// 1 or 2 when the phase of every sample is that of the sample that many
// before it, else 0.
int32_t repeatingPeriod(const RowSample* samples, int32_t count) {
  for (int32_t period = 1; period <= 2; ++period) {
    int32_t k = period;
    while (k < count && samples[k].weights == samples[k - period].weights) ++k;
    if (k >= count) return period;
  }
  return 0;
}

// The plan of the packed cubic and tap row filters: where each destination
// pixel of a row reads (the same positions the drivers step through) and
// the horizontal weights laid out for the engine's kernel set. Made after
// the tables are packed, and only when they are. False when an allocation
// fails.
bool planHorizontalRows(ResizeEngine& engine, int32_t srcW) {
  if (!simdEnabled) return true;  // the scalar forms take no plan
  const int32_t width = engine.activeWidth;
  int32_t step, start, firstTap, taps;
  const int32_t* packedTable;
  if (engine.filterMode == kFilterFixedCubic) {
    step = fixedCubicStep(srcW, width);
    start = startPhase(step);
    firstTap = -1, taps = 4, packedTable = engine.cubicTable ? engine.cubicTable->packed : nullptr;
  } else if (engine.hTapTable) {
    step = ringStep(srcW, width);
    start = 0;
    firstTap = 1 - engine.hTapCount / 2, taps = engine.hTapCount;
    packedTable = engine.hTapTable;
  } else if (engine.filterMode == kFilterCubic) {
    step = ringStep(srcW, width);
    start = startPhase(step);
    firstTap = -1, taps = 4, packedTable = engine.cubicTable ? engine.cubicTable->packed : nullptr;
  } else {
    return true;  // linear rows step their own positions
  }
  if (!packedTable) return false;  // an engine whose setup failed
  const PackedKernels& packed = *engine.packed;
  int32_t* const table =
      allocateLineAligned(engine.hRowWeights, std::size_t(rowWeightTableWords(packed, taps)));
  if (!table) return false;
  layoutRowWeights(table, packedTable, taps, packed);
  engine.hSamples = allocateArray<RowSample>(std::size_t(width));
  if (!engine.hSamples) return false;
  const int32_t words = packed.rowWeightWords(taps);
  planRowSamples(engine.hSamples, width, start, step, firstTap, words);
  engine.hPlan.samples = engine.hSamples;
  engine.hPlan.weights = {table, words};
  if (engine.hTapTable && packed.tapRowPeriodic)
    engine.hPlan.period = repeatingPeriod(engine.hSamples, width);
  // The enlarging 4-tap rows also get their weights per pixel (32 bytes
  // each) for the set's group kernel. The longer shrinking filters keep the
  // per-phase table: per pixel, their weights would not stay cached from one
  // row to the next.
  if (taps == 4 && packed.cubicRowGroups && !engine.hTapTable) {
    const int32_t groups = width / 8;
    int32_t* const grouped =
        allocateLineAligned(engine.hGroupWeights, std::size_t(groups) * kRowGroupWords);
    if (!grouped) return false;
    packed.layoutRowGroups(grouped, engine.hSamples, groups, table);
    engine.hPlan.groupWeights = grouped;
  }
  return true;
}

}  // namespace

// The picture keeps the aspect e of a frame as wide as the destination.
int32_t letterboxHeight(int32_t width, int32_t height, double aspect) {
  const DoubleRounding rounding;
  const double e = (aspect > 0 && aspect <= 1) ? aspect : 1.0;  // NaN counts as 1
  double h = std::trunc((width * e) / ((double(width) / height) * 0.75));
  if (!(h <= height)) h = height;  // also when the quotient is not a number
  if (h < 0) h = 0;
  return int32_t(h);
}

SizeProblem checkSizes(int32_t mode, int32_t activeWidth, int32_t activeHeight, int32_t srcWidth,
                       int32_t srcHeight) {
  if (activeWidth < kMinActiveSize || activeHeight < kMinActiveSize) return SizeProblem::ActiveTooSmall;
  if (activeWidth > kMaxActiveSize || activeHeight > kMaxActiveSize) return SizeProblem::ActiveTooLarge;
  if (!sourceFits(mode, srcWidth, srcHeight, activeWidth, activeHeight)) return SizeProblem::SourceSize;
  return SizeProblem::None;
}

int32_t setupEngine(ResizeEngine& engine, int32_t width, int32_t height, bool letterbox,
                    double aspect, int32_t mode, const Image& sourceImage) {
  // Buffers of an earlier setup would otherwise be overwritten and lost.
  releaseEngine(engine);
  engine.activeWidth = width;
  engine.activeHeight = letterbox ? letterboxHeight(width, height, aspect) : height;
  engine.filterMode = mode;
  engine.letterbox = letterbox;
  engine.packed = &bestPackedKernels();
  return prepareEngine(engine, sourceImage);
}

int32_t prepareEngine(ResizeEngine& engine, const Image& sourceImage) {
  const int32_t srcW = sourceImage.width, srcH = sourceImage.height;
  const int32_t mode = engine.filterMode;
  if (checkSizes(mode, engine.activeWidth, engine.activeHeight, srcW, srcH) != SizeProblem::None)
    return 1;

  if (mode == kFilterFixedCubic) {
    RowBuffers rows;
    const bool allocated = allocateRowBuffers(engine, rows);
    engine.rowBlock = rows.rowBlock;
    if (!allocated) return 1;
    if (!buildCubicTables(engine)) return 1;
  } else if (mode == kFilterLinear || mode == kFilterCubic) {
    if (!prepareDirection(mode, srcW, engine.activeWidth, TapKernel::CubicHorizontal,
                          engine.hTapCount, engine.hTapTable))
      return 1;
    if (!prepareDirection(mode, srcH, engine.activeHeight, TapKernel::CubicVertical,
                          engine.vTapCount, engine.vTapTable))
      return 1;
    RowBuffers ring;
    const bool allocated = allocateRowBuffers(engine, ring);
    engine.rowBlock = ring.rowBlock;
    engine.ringRows = ring.ringRows;
    if (!allocated) return 1;
    if (mode == kFilterCubic && (srcH <= engine.activeHeight || srcW <= engine.activeWidth) &&
        !buildCubicTables(engine))
      return 1;
  }

  if (engine.hTapTable) normaliseTapTable(engine.hTapTable, engine.hTapCount);
  if (engine.vTapTable) normaliseTapTable(engine.vTapTable, engine.vTapCount);

  if ((mode == kFilterFixedCubic || mode == kFilterLinear || mode == kFilterCubic) &&
      !planHorizontalRows(engine, srcW))
    return 1;
  return 0;
}

namespace {

void releaseRowPlan(ResizeEngine& engine) {
  delete[] engine.hSamples;
  engine.hSamples = nullptr;
  delete[] engine.hRowWeights;
  engine.hRowWeights = nullptr;
  delete[] engine.hGroupWeights;
  engine.hGroupWeights = nullptr;
  engine.hPlan = RowPlan{};
}

}  // namespace

int32_t usePackedKernels(ResizeEngine& engine, const PackedKernels& kernels,
                         const Image& sourceImage) {
  releaseRowPlan(engine);
  engine.packed = &kernels;
  const int32_t mode = engine.filterMode;
  if (mode != kFilterFixedCubic && mode != kFilterLinear && mode != kFilterCubic) return 0;
  if (!planHorizontalRows(engine, sourceImage.width)) {
    releaseRowPlan(engine);
    return 1;
  }
  return 0;
}

bool allocateRowBuffers(const ResizeEngine& engine, RowBuffers& buffers) {
  if (engine.filterMode == kFilterFixedCubic) {
    buffers.rowBlock = allocateArray<uint32_t>(std::size_t(4) * engine.activeWidth);
    return buffers.rowBlock != nullptr;
  }
  if (engine.filterMode != kFilterLinear && engine.filterMode != kFilterCubic) return true;
  const int32_t rowLength = ringRowLength(engine);
  const int32_t n = engine.vTapCount;
  buffers.rowBlock = allocateArray<uint32_t>(std::size_t(n) * rowLength);
  if (!buffers.rowBlock) return false;
  buffers.ringRows = allocateArray<uint32_t*>(std::size_t(2) * n - 1);
  if (!buffers.ringRows) return false;
  // The ring index is doubled so that any vTapCount consecutive entries
  // from a slot below vTapCount name every ring row once, in cyclic order.
  for (int32_t i = 0; i < 2 * n - 1; ++i)
    buffers.ringRows[i] = buffers.rowBlock + std::ptrdiff_t(i % n) * rowLength;
  return true;
}

void freeRowBuffers(RowBuffers& buffers) {
  delete[] buffers.rowBlock;
  buffers.rowBlock = nullptr;
  delete[] buffers.ringRows;
  buffers.ringRows = nullptr;
}

int32_t releaseEngine(ResizeEngine& engine) {
  delete[] engine.rowBlock;
  engine.rowBlock = nullptr;
  delete[] engine.hTapTable;
  engine.hTapTable = nullptr;
  delete[] engine.vTapTable;
  engine.vTapTable = nullptr;
  delete[] engine.ringRows;
  engine.ringRows = nullptr;
  delete engine.cubicTable;
  engine.cubicTable = nullptr;
  releaseRowPlan(engine);
  return 0;
}

}  // namespace zelmar
