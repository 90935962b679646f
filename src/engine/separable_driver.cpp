// SPDX-License-Identifier: MIT
// The separable driver of the fixed cubic, linear and cubic filters: every
// source row is filtered horizontally once into a ring of as many rows as
// the vertical pass has taps, and every run of picture rows that share one
// window of the ring is one vertical combination of it.
#include <algorithm>
#include <cstring>

#include "engine/drivers.h"
#include "engine/row_batch.h"

namespace zelmar {

void separableRows(const ResizeEngine& engine, const RowBuffers& buffers, const SourceView& source,
                   const DestinationView& picture, int32_t firstRow, int32_t endRow) {
  const EnginePlan& plan = engine.plan;
  const RowPass& rowPass = engine.rowPass;
  const ColumnPass& columnPass = engine.columnPass;
  uint32_t* const* ring = buffers.ring.get();
  const int32_t width = plan.picture.width;
  const int32_t srcH = source.height;
  const int32_t n = plan.vertical.taps;
  const int32_t vStep = plan.vertical.step;
  const std::size_t rowBytes = plan.rows.rowLength * sizeof(uint32_t);
  auto filterRow = [&](uint32_t* out, int32_t r) { rowPass.run(rowPass, out, source.row(r)); };

  // Fill: window entry j holds source row whole + 1 - n/2 + j, a row above
  // the top standing for row 0 and one below the bottom for the last row
  // (whole is -1 for a centred position before row 0). Each source row is
  // filtered once; its repeats are copies.
  const int64_t firstPosition = plan.vertical.start + int64_t(firstRow) * vStep;
  const int32_t whole = int32_t(firstPosition >> 16);
  int32_t fraction = int32_t(firstPosition & 0xFFFF);
  int32_t newest = -1;  // the source row in the newest ring slot
  for (int32_t j = 0; j < n; ++j) {
    const int32_t r = std::clamp(whole + 1 - n / 2 + j, 0, srcH - 1);
    if (r == newest)
      std::memcpy(ring[j], ring[j - 1], rowBytes);
    else
      filterRow(ring[j], r);
    newest = r;
  }
  int32_t rowsTaken = whole + n / 2 + 1;
  int32_t head = 0;  // slot of the oldest row, overwritten next

  for (int32_t y = firstRow; y < endRow;) {
    const RowBatch batch = batchRows(picture, y, endRow, fraction, vStep);
    columnPass.run(columnPass, batch.rows, batch.phases, batch.count, ring + head, width);
    if (engine.finishRow)
      for (int32_t i = 0; i < batch.count; ++i) engine.finishRow(batch.rows[i], width);
    y += batch.count;

    // Of the rows crossed, only the last n reach a window.
    int32_t crossed = fraction >> 16;
    fraction &= 0xFFFF;
    if (crossed > n) {
      rowsTaken += crossed - n;
      head = (head + (crossed - n)) % n;
      crossed = n;
      newest = -1;  // the slot before head no longer holds it
    }
    for (; crossed > 0; --crossed) {
      const int32_t r = std::min(rowsTaken, srcH - 1);  // below the bottom: the last row
      if (r == newest)
        std::memcpy(ring[head], ring[head == 0 ? n - 1 : head - 1], rowBytes);
      else
        filterRow(ring[head], r);
      newest = r;
      ++rowsTaken;
      if (++head == n) head = 0;
    }
  }
}

}  // namespace zelmar
