// SPDX-License-Identifier: MIT
// The drivers without intermediate rows: the copy of an unchanged size, and
// the point-sampled and bilinear copies, whose direct pass makes each
// picture row from the source rows its position names.
#include <cstring>

#include "engine/drivers.h"
#include "kernels/fixed_point.h"

namespace zelmar {

void copyRows(const ResizeEngine& engine, const RowBuffers&, RowWalk& walk,
              const SourceRows& source, const DestinationView& picture) {
  const int32_t width = engine.plan.picture.width;
  for (; walk.y < walk.endRow && source.has(walk.y); ++walk.y) {
    uint32_t* row = picture.row(walk.y);
    std::memcpy(row, source.row(walk.y), std::size_t(width) * sizeof(uint32_t));
    if (engine.finishRow) engine.finishRow(row, width);
  }
}

namespace {

// Source row r with its colours premultiplied: from the scratch row that
// holds it, or made in the one that does not hold row keep. Picture rows
// that share their source rows premultiply them once.
const uint32_t* premultipliedRow(const ResizeEngine& engine, const RowBuffers& buffers,
                                 RowWalk& walk, const SourceRows& source, int32_t r,
                                 int32_t keep) {
  const int32_t width = engine.plan.sourceWidth;
  uint32_t* const rows[2] = {buffers.scratch.get(), buffers.scratch.get() + width};
  for (int32_t i = 0; i < 2; ++i)
    if (walk.premultiplied[i] == r) return rows[i];
  const int32_t i = walk.premultiplied[0] == keep ? 1 : 0;
  engine.prepareRow(rows[i], source.row(r), width);
  walk.premultiplied[i] = r;
  return rows[i];
}

}  // namespace

void directRows(const ResizeEngine& engine, const RowBuffers& buffers, RowWalk& walk,
                const SourceRows& source, const DestinationView& picture) {
  const DirectPlan& plan = engine.plan.direct;
  const DirectPass& pass = engine.directPass;
  const int32_t width = engine.plan.picture.width;
  const int32_t lastRow = engine.plan.sourceHeight - 1;
  for (; walk.y < walk.endRow; ++walk.y) {
    // A position before the first row or at or past the last samples that
    // row alone; the others blend row r with the row below by fy, and a
    // weight of 0 leaves the row below out of every form's sums.
    const uint64_t at64 = uint64_t(plan.rowStart) + uint64_t(walk.y) * uint64_t(plan.rowStep);
    const int64_t at = int64_t(at64);
    int32_t r = 0, fy = 0;
    if (at >= int64_t(lastRow) << 32) {
      r = lastRow;
    } else if (at > 0) {
      r = int32_t(at >> 32);
      fy = plan.blendsRows ? sixteenthOf(at64) : 0;
    }
    const int32_t below = fy && r < lastRow ? r + 1 : r;
    if (!source.has(r) || !source.has(below)) return;
    uint32_t* row = picture.row(walk.y);
    const uint32_t* upper = source.row(r);
    const uint32_t* lower = source.row(below);
    if (engine.prepareRow) {
      upper = premultipliedRow(engine, buffers, walk, source, r, below);
      lower = below == r ? upper : premultipliedRow(engine, buffers, walk, source, below, r);
    }
    pass.run(pass, row, upper, lower, fy);
    if (engine.finishRow) engine.finishRow(row, width);
  }
}

}  // namespace zelmar
