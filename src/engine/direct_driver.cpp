// SPDX-License-Identifier: MIT
// The drivers without intermediate rows: the copy of an unchanged size, and
// the point-sampled and bilinear copies, whose direct pass makes each
// picture row from the source rows its position names.
#include <cstring>

#include "engine/drivers.h"
#include "kernels/fixed_point.h"

namespace zelmar {

void copyRows(const ResizeEngine& engine, const RowBuffers&, const SourceView& source,
              const DestinationView& picture, int32_t firstRow, int32_t endRow) {
  const int32_t width = engine.plan.picture.width;
  for (int32_t y = firstRow; y < endRow; ++y) {
    uint32_t* row = picture.row(y);
    std::memcpy(row, source.row(y), std::size_t(width) * sizeof(uint32_t));
    if (engine.finishRow) engine.finishRow(row, width);
  }
}

void directRows(const ResizeEngine& engine, const RowBuffers&, const SourceView& source,
                const DestinationView& picture, int32_t firstRow, int32_t endRow) {
  const DirectPlan& plan = engine.plan.direct;
  const DirectPass& pass = engine.directPass;
  const int32_t width = engine.plan.picture.width;
  const int32_t lastRow = source.height - 1;
  for (int32_t y = firstRow; y < endRow; ++y) {
    // A position before the first row or at or past the last samples that
    // row alone; the others blend row r with the row below by fy.
    const int64_t at = int64_t(uint64_t(plan.rowStart) + uint64_t(y) * uint64_t(plan.rowStep));
    int32_t r = 0, fy = 0;
    if (at >= int64_t(lastRow) << 32) {
      r = lastRow;
    } else if (at > 0) {
      r = int32_t(at >> 32);
      fy = sixteenthOf(uint64_t(at));
    }
    uint32_t* row = picture.row(y);
    pass.run(pass, row, source.row(r), source.row(r < lastRow ? r + 1 : r), fy);
    if (engine.finishRow) engine.finishRow(row, width);
  }
}

}  // namespace zelmar
