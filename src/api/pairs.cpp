// SPDX-License-Identifier: MIT
#include "api/pairs.h"

namespace zelmar {

namespace {

// splitPairs and joinPairs take YUY2 at [0], UYVY at [1].
int32_t orderOf(const FormatLayout& l) { return l.pairOffset[0] == 0 ? 0 : 1; }

}  // namespace

void splitPairRow(const FormatLayout& l, const PackedKernels& kernels, const uint8_t* pairs,
                  int32_t width, uint8_t* y, uint8_t* u, uint8_t* v) {
  const int32_t whole = width / 2;
  kernels.splitPairs[orderOf(l)](pairs, whole, y, u, v);
  // Width 5 gives whole = 2: the kernel takes bytes 0 to 7, and the pair at byte 8 yields y[4],
  // u[2] and v[2]. Its at[1] is skipped because y[5] would land in the next row of a tight plane.
  if (width & 1) {
    const int32_t* at = l.pairOffset;
    const uint8_t* pair = pairs + 4 * whole;
    y[2 * whole] = pair[at[0]];
    u[whole] = pair[at[2]];
    v[whole] = pair[at[3]];
  }
}

void joinPairRow(const FormatLayout& l, const PackedKernels& kernels, const uint8_t* y,
                 const uint8_t* u, const uint8_t* v, int32_t width, uint8_t* pairs) {
  const int32_t whole = width / 2;
  kernels.joinPairs[orderOf(l)](y, u, v, whole, pairs);
  // When joinBand's picture ends inside the caller's row, at[1] is the neighbouring pixel's Y and
  // stays, but the U and V shared with it change.
  if (width & 1) {
    const int32_t* at = l.pairOffset;
    uint8_t* pair = pairs + 4 * whole;
    pair[at[0]] = y[2 * whole];
    pair[at[2]] = u[whole];
    pair[at[3]] = v[whole];
  }
}

}  // namespace zelmar
