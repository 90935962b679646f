// SPDX-License-Identifier: MIT
// The separable driver of the fixed cubic, linear and cubic filters: every
// source row is filtered horizontally once into a ring of as many rows as
// the vertical pass has taps, and every run of picture rows that share one
// window of the ring is one vertical combination of it.
#include <algorithm>
#include <cstring>

#include "engine/drivers.h"
#include "engine/premultiplied_rows.h"
#include "engine/row_batch.h"

namespace zelmar {

namespace {

// Source row r with its colours premultiplied, in the band's scratch row,
// row r + 1 prefetched on the way.
const uint32_t* premultipliedRow(const ResizeEngine& engine, const RowBuffers& buffers,
                                 const SourceRows& source, int32_t r) {
  uint32_t* scratch = buffers.scratch.get();
  const bool nextHere = r + 1 < engine.plan.sourceHeight && source.has(r + 1);
  premultiplyPrefetching(engine.prepareRow, scratch, source.row(r),
                         nextHere ? source.row(r + 1) : nullptr, engine.plan.sourceWidth);
  return scratch;
}

// Takes walk.pending source rows into the ring, oldest slot first: a row
// above the top stands for row 0 and one below the bottom for the last row,
// and a row the ring holds already is copied from its slot. False, with the
// walk where it stopped, when a row is not among source's.
bool takeRows(const ResizeEngine& engine, const RowBuffers& buffers, RowWalk& walk,
              const SourceRows& source) {
  uint32_t* const* ring = buffers.ring.get();
  const EnginePlan& plan = engine.plan;
  const int32_t n = plan.vertical.taps;
  const std::size_t rowBytes = plan.rows.rowLength * sizeof(uint32_t);
  for (; walk.pending > 0; --walk.pending) {
    const int32_t r = std::clamp(walk.rowsTaken, 0, plan.sourceHeight - 1);
    uint32_t* slot = ring[walk.head];
    if (r == walk.newest) {
      std::memcpy(slot, ring[walk.newestSlot], rowBytes);
    } else {
      if (!source.has(r)) return false;
      const uint32_t* row =
          engine.prepareRow ? premultipliedRow(engine, buffers, source, r) : source.row(r);
      engine.rowPass.run(engine.rowPass, slot, row);
    }
    walk.newest = r;
    walk.newestSlot = walk.head;
    ++walk.rowsTaken;
    if (++walk.head == n) walk.head = 0;
  }
  return true;
}

}  // namespace

void separableRows(const ResizeEngine& engine, const RowBuffers& buffers, RowWalk& walk,
                   const SourceRows& source, const DestinationView& picture) {
  const EnginePlan& plan = engine.plan;
  const ColumnPass& columnPass = engine.columnPass;
  uint32_t* const* ring = buffers.ring.get();
  const int32_t width = plan.picture.width;
  const int32_t n = plan.vertical.taps;
  const int32_t vStep = plan.vertical.step;
  uint32_t* const staged = buffers.staged.get();

  while (takeRows(engine, buffers, walk, source) && walk.y < walk.endRow) {
    RowBatch batch = batchRows(picture, walk.y, walk.endRow, walk.fraction, vStep);
    bool stage = staged && plan.rowsEndInWord;
    for (int32_t i = 0; staged && !stage && i < batch.count; ++i)
      stage = reinterpret_cast<uintptr_t>(batch.rows[i]) % sizeof(uint32_t) != 0;
    if (stage) {
      // Rows of bytes that do not start or end on a word are made in the
      // band's own rows, whole words, and copied out to their last byte.
      uint32_t* out[kMaxColumnRows];
      for (int32_t i = 0; i < batch.count; ++i) {
        out[i] = batch.rows[i];
        batch.rows[i] = staged + std::ptrdiff_t(i) * plan.columnWords;
      }
      columnPass.run(columnPass, batch.rows, batch.phases, batch.count, ring + walk.head,
                     plan.columnWords);
      const std::size_t rowBytes = std::size_t(width) * std::size_t(plan.channels);
      for (int32_t i = 0; i < batch.count; ++i) std::memcpy(out[i], batch.rows[i], rowBytes);
    } else {
      columnPass.run(columnPass, batch.rows, batch.phases, batch.count, ring + walk.head,
                     plan.columnWords);
    }
    if (engine.finishRow)
      for (int32_t i = 0; i < batch.count; ++i) engine.finishRow(batch.rows[i], width);
    walk.y += batch.count;
    if (walk.y == walk.endRow) break;

    // Of the rows crossed, only the last n reach a window; the slot of the
    // newest row keeps it for the copies below the bottom.
    int32_t crossed = walk.fraction >> 16;
    walk.fraction &= 0xFFFF;
    if (crossed > n) {
      walk.rowsTaken += crossed - n;
      walk.head = (walk.head + (crossed - n)) % n;
      crossed = n;
    }
    walk.pending = crossed;
  }
}

}  // namespace zelmar
