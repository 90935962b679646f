// SPDX-License-Identifier: MIT
// The formats of pixel pairs (YUY2, UYVY) as three planes: rows of pairs
// split into a Y, a U and a V row, and joined back, the whole pairs by the
// kernel set's splitPairs and joinPairs.
#pragma once

#include <cstdint>

#include "api/formats.h"
#include "kernels/packed_kernels.h"

namespace zelmar {

// Row of width pixels in pairs -> its Y (width bytes), U and V ((width + 1)
// / 2 bytes each).
void splitPairRow(const FormatLayout& layout, const PackedKernels& kernels, const uint8_t* pairs,
                  int32_t width, uint8_t* y, uint8_t* u, uint8_t* v);
// The reverse. With an odd width the last pair's second Y is left as it is.
void joinPairRow(const FormatLayout& layout, const PackedKernels& kernels, const uint8_t* y,
                 const uint8_t* u, const uint8_t* v, int32_t width, uint8_t* pairs);

}  // namespace zelmar
