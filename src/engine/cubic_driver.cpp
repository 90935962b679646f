// The fixed cubic driver: the 4-tap cubic in both
// directions at any ratio, with four horizontally filtered rows in rotation.
#include <algorithm>

#include "engine/drivers.h"
#include "engine/frame.h"
#include "engine/row_batch.h"
#include "engine/row_geometry.h"

namespace zelmar {

namespace {

// Pixel is uint32_t for rows of bytes, uint64_t for wide rows.
template <typename Pixel>
void cubicRows(const ResizeEngine& engine, uint32_t* rowBlock, const SourceView& source,
               const DestinationView& picture, int32_t firstRow, int32_t endRow) {
  constexpr bool kWide = sizeof(Pixel) == 8;
  const KernelChoice& kernels = engine.kernels;
  const CubicTable& table = *engine.cubicTable;
  const RowPlan& plan = engine.hPlan.view();
  const int32_t width = engine.activeWidth;
  const int32_t srcW = source.width, lastRow = source.height - 1;
  const HorizontalRows h = horizontalRows(engine);
  const AxisSampling v = verticalSampling(engine);
  const int32_t vStep = v.step;

  Pixel* buffers[4];
  for (int32_t k = 0; k < 4; ++k)
    buffers[k] = reinterpret_cast<Pixel*>(rowBlock) + std::ptrdiff_t(k) * width;
  auto filterRow = [&](Pixel* out, int32_t row) {
    const uint32_t* in = source.row(std::min(row, lastRow));
    if constexpr (kWide)
      cubicRowWide(out, in, h.ranges, h.start, h.step, table, srcW, kernels, plan);
    else
      cubicRow(out, in, h.ranges, h.start, h.step, table, srcW, kernels, plan);
  };

  // Buffers 0 to 3 hold rows n - 1 to n + 2 of the first row's position; the
  // row above row 0 stands for row 0 (from row 0: rows 0, 0, 1, 2).
  const int64_t firstPosition = v.start + int64_t(firstRow) * vStep;
  int32_t n = int32_t(firstPosition >> 16);  // whole part of the vertical position
  int32_t u = int32_t(firstPosition & 0xFFFF);
  for (int32_t k = 0; k < 4; ++k) filterRow(buffers[k], std::max(n - 1 + k, 0));

  int32_t rotation = 0;  // buffer of the oldest row, overwritten next
  for (int32_t y = firstRow; y < endRow;) {
    const RowBatch batch = batchRows(picture, y, endRow, u, vStep);
    const Pixel* r0 = buffers[rotation];
    const Pixel* r1 = buffers[(rotation + 1) & 3];
    const Pixel* r2 = buffers[(rotation + 2) & 3];
    const Pixel* r3 = buffers[(rotation + 3) & 3];
    if constexpr (kWide)
      cubicColumnRowsFromWide(batch.rows, batch.phases, batch.count, r0, r1, r2, r3, width, table,
                              kernels);
    else
      cubicColumnRows(batch.rows, batch.phases, batch.count, r0, r1, r2, r3, width, table,
                      kernels);
    if (engine.opaque)
      for (int32_t i = 0; i < batch.count; ++i) makeOpaque(batch.rows[i], width);
    y += batch.count;
    if (u < 0x10000) continue;
    const int32_t m = u >> 16;
    u &= 0xFFFF;
    n += m;
    // Only the last four of the rows crossed are needed; the rest are skipped.
    for (int32_t row = n + 3 - std::min(m, 4); row <= n + 2; ++row) {
      filterRow(buffers[rotation], row);
      rotation = (rotation + 1) & 3;
    }
  }
}

}  // namespace

void runCubicRows(const ResizeEngine& engine, uint32_t* rowBlock, const SourceView& source,
                  const DestinationView& picture, int32_t firstRow, int32_t endRow) {
  if (engine.plan.wideRows)
    cubicRows<uint64_t>(engine, rowBlock, source, picture, firstRow, endRow);
  else
    cubicRows<uint32_t>(engine, rowBlock, source, picture, firstRow, endRow);
}

}  // namespace zelmar
