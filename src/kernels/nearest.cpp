// SPDX-License-Identifier: MIT
// The point-sampled copy: every picture pixel is a copy of the source pixel
// under its centre, fourth byte included.
#include "kernels/fixed_point.h"
#include "kernels/passes.h"

namespace zelmar {

void nearestRow(const DirectPass& pass, uint32_t* dst, const uint32_t* upper, const uint32_t*,
                int32_t) {
  const DirectColumns& c = pass.columns;
  uint64_t position = uint64_t(c.start);
  for (int32_t i = 0; i < c.middle; ++i, position += uint64_t(c.step))
    dst[i] = upper[columnOf(position)];
}

DirectPass nearestPass(const DirectColumns& columns) {
  DirectPass pass;
  pass.run = nearestRow;
  pass.columns = columns;
  return pass;
}

}  // namespace zelmar
