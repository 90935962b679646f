// SPDX-License-Identifier: MIT
// The picture zelmar_bench_peers scales, in 32-bit BGRX.
#pragma once

#include <cstdint>
#include <vector>

#include "size_pairs.h"

namespace bench {

// Shading, objects with soft edges, a patch of fine texture and sensor
// noise of 2 levels; the same scene at every size; the fourth byte 0xFF.
std::vector<uint32_t> testPicture(Size s, uint32_t seed);

}  // namespace bench
