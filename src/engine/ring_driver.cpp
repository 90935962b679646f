// The separable ring driver of the linear and cubic filters: every source row is
// filtered horizontally once into a ring of vTapCount rows, and every
// destination row is one vertical combination of the ring's window.
#include <algorithm>
#include <cstring>

#include "engine/drivers.h"
#include "engine/frame.h"
#include "engine/row_batch.h"
#include "engine/row_geometry.h"

namespace zelmar {

namespace {

void copyRow(uint32_t* to, const uint32_t* from, int32_t count) {
  std::memcpy(to, from, std::size_t(count) * sizeof(uint32_t));
}

}  // namespace

void runRingRows(const ResizeEngine& engine, uint32_t* const* ring, const SourceView& source,
                 const DestinationView& picture, int32_t firstRow, int32_t endRow) {
  const KernelChoice& kernels = engine.kernels;
  const FilterMode mode = engine.filterMode;
  const int32_t width = engine.activeWidth;
  const int32_t srcW = source.width, srcH = source.height;
  const int32_t n = engine.vTapCount;

  const HorizontalRows h = horizontalRows(engine);
  const AxisSampling v = verticalSampling(engine);
  const int32_t vStep = v.step;
  const HalfSize vHalf = engine.vHalf;
  const RowPlan& plan = engine.hPlan.view();
  // Wide rows (the cubic both ways, centred) hold two words per pixel.
  const bool wide = engine.plan.wideRows;
  const int32_t rowWords = wide ? 2 * width : width;
  auto asWide = [](uint32_t* row) { return reinterpret_cast<uint64_t*>(row); };

  auto filterRow = [&](uint32_t* out, const uint32_t* in) {
    if (engine.hTapTable)
      tapRow(out, in, engine.hTapTable.get(), engine.hTapCount, h.ranges, srcW, h.start, h.step,
             h.half, kernels, plan);
    else if (wide)
      cubicRowWide(asWide(out), in, h.ranges, h.start, h.step, *engine.cubicTable, srcW, kernels,
                   plan);
    else if (mode == kFilterCubic)
      cubicRow(out, in, h.ranges, h.start, h.step, *engine.cubicTable, srcW, kernels, plan);
    else
      linearRow(out, in, h.ranges, h.start, h.step, kernels);
  };

  // Fill: window entry j holds source row whole + 1 - n/2 + j, a row above
  // the top standing for row 0 and one below the bottom for the last row
  // (whole is -1 for a centred position before row 0).
  // From row 0 that is n/2 copies of row 0, then rows 1 to n/2. Each source
  // row is filtered once; its repeats are copies.
  const int64_t firstPosition = v.start + int64_t(firstRow) * vStep;
  const int32_t whole = int32_t(firstPosition >> 16);
  int32_t fraction = int32_t(firstPosition & 0xFFFF);
  for (int32_t j = 0, previous = -1; j < n; ++j) {
    const int32_t r = std::clamp(whole + 1 - n / 2 + j, 0, srcH - 1);
    if (r == previous)
      copyRow(ring[j], ring[j - 1], rowWords);
    else
      filterRow(ring[j], source.row(r));
    previous = r;
  }
  int32_t rowsTaken = whole + n / 2 + 1;
  int32_t head = 0;  // slot of the oldest row, overwritten next

  for (int32_t y = firstRow; y < endRow;) {
    uint32_t* const* window = ring + head;  // oldest row first
    const int32_t made = y;
    if (engine.vTapTable) {
      tapColumn(picture.row(y++), window, engine.vTapTable.get(), n, width, phaseOf(fraction),
                vHalf, kernels);
      fraction += vStep;
    } else if (mode == kFilterCubic) {
      const RowBatch batch = batchRows(picture, y, endRow, fraction, vStep);
      if (wide)
        cubicColumnRowsFromWide(batch.rows, batch.phases, batch.count, asWide(window[0]),
                                asWide(window[1]), asWide(window[2]), asWide(window[3]), width,
                                *engine.cubicTable, kernels);
      else
        cubicColumnRows(batch.rows, batch.phases, batch.count, window[0], window[1], window[2],
                        window[3], width, *engine.cubicTable, kernels);
      y += batch.count;
    } else {
      linearColumn(picture.row(y++), window[0], window[1], width, fraction, kernels);
      fraction += vStep;
    }
    if (engine.opaque)
      for (int32_t r = made; r < y; ++r) makeOpaque(picture.row(r), width);

    for (int32_t m = fraction >> 16; m > 0; --m) {
      if (rowsTaken >= srcH)  // below the bottom edge: repeat the newest row
        copyRow(ring[head], ring[head == 0 ? n - 1 : head - 1], rowWords);
      else
        filterRow(ring[head], source.row(rowsTaken));
      ++rowsTaken;
      if (++head == n) head = 0;
    }
    fraction &= 0xFFFF;
  }
}

}  // namespace zelmar
