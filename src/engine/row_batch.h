// SPDX-License-Identifier: MIT
// The picture rows a driver makes from one window of filtered rows: every
// row whose vertical position stays within the window's source row shares
// its four cubic rows, so one cubicColumnRows call makes them all and reads
// the window once.
#pragma once

#include <cstdint>

#include "image/views.h"
#include "kernels/fixed_point.h"
#include "kernels/kernels.h"

namespace zelmar {

struct RowBatch {
  uint32_t* rows[kMaxColumnRows];
  int32_t phases[kMaxColumnRows];
  int32_t count = 0;
};

// Picture rows y onward, up to endRow and kMaxColumnRows, with their phases,
// while the 16.16 vertical fraction stays below a whole row. fraction comes
// back advanced past the batch (a whole row or more once the next source
// row is due).
inline RowBatch batchRows(const DestinationView& picture, int32_t y, int32_t endRow,
                          int32_t& fraction, int32_t vStep) {
  RowBatch batch;
  do {
    batch.rows[batch.count] = picture.row(y + batch.count);
    batch.phases[batch.count++] = phaseOf(fraction);
    fraction += vStep;
  } while (batch.count < kMaxColumnRows && y + batch.count < endRow && fraction < 0x10000);
  return batch;
}

}  // namespace zelmar
