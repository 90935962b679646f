// SPDX-License-Identifier: MIT
// The drivers without intermediate rows: the copy of an unchanged size, and
// the point-sampled and bilinear copies, whose direct pass makes each
// picture row from the source rows its position names.
#include <cstring>

#include "engine/drivers.h"
#include "engine/premultiplied_rows.h"
#include "kernels/fixed_point.h"

namespace zelmar {

namespace {

// The source row a picture row at this 32.32 position reads, and the
// weight fy of the row below: 0 before the first row and at or past the
// last, which are read alone; otherwise 16 levels of the fraction,
// truncated, or with rounded weights 14 bits of it rounded to nearest, a
// fraction that rounds to one moving to the next row with weight 0.
struct RowBlend {
  int32_t row = 0, fy = 0;
};

RowBlend rowBlendAt(const DirectPlan& plan, uint64_t at64, int32_t lastRow) {
  const int64_t at = int64_t(at64);
  RowBlend b;
  if (at <= 0) return b;
  if (plan.roundedWeights) {
    const int64_t rounded = (at + kHalfWeightUnit) >> 18;  // in 2^-14 rows
    b.row = int32_t(rounded >> 14);
    b.fy = int32_t(rounded & 0x3FFF);
    if (b.row >= lastRow) b = {lastRow, 0};
  } else if (at >= int64_t(lastRow) << 32) {
    b.row = lastRow;
  } else {
    b.row = int32_t(at >> 32);
    b.fy = plan.blendsRows ? sixteenthOf(at64) : 0;
  }
  return b;
}

}  // namespace

void copyRows(const ResizeEngine& engine, const RowBuffers&, RowWalk& walk,
              const SourceRows& source, const DestinationView& picture) {
  const int32_t width = engine.plan.picture.width;
  const std::size_t rowBytes = std::size_t(width) * std::size_t(engine.plan.channels);
  for (; walk.y < walk.endRow && source.has(walk.y); ++walk.y) {
    uint32_t* row = picture.row(walk.y);
    std::memcpy(row, source.row(walk.y), rowBytes);
    if (engine.finishRow) engine.finishRow(row, width);
  }
}

namespace {

// Source row r with its colours premultiplied: from the scratch row that
// holds it, or made in the one that does not hold row keep. Picture rows
// that share their source rows premultiply them once. A picture row reads
// rows r and r + 1, so the next one a later picture row needs is row r + 2,
// which is prefetched on the way.
const uint32_t* premultipliedRow(const ResizeEngine& engine, const RowBuffers& buffers,
                                 RowWalk& walk, const SourceRows& source, int32_t r,
                                 int32_t keep) {
  const int32_t width = engine.plan.sourceWidth;
  uint32_t* const rows[2] = {buffers.scratch.get(), buffers.scratch.get() + width};
  for (int32_t i = 0; i < 2; ++i)
    if (walk.premultiplied[i] == r) return rows[i];
  const int32_t i = walk.premultiplied[0] == keep ? 1 : 0;
  const bool aheadHere = r + 2 < engine.plan.sourceHeight && source.has(r + 2);
  premultiplyPrefetching(engine.prepareRow, rows[i], source.row(r),
                         aheadHere ? source.row(r + 2) : nullptr, width);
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
    // Row r is blended with the row below by fy, and a weight of 0 leaves
    // the row below out of every form's sums.
    const RowBlend blend =
        rowBlendAt(plan, uint64_t(plan.rowStart) + uint64_t(walk.y) * uint64_t(plan.rowStep),
                   lastRow);
    const int32_t r = blend.row, fy = blend.fy;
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
