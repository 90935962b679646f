// SPDX-License-Identifier: MIT
// A 32-bit picture with the alpha of real RGBA pictures, for the straight
// alpha timings.
#pragma once

#include <cstdint>
#include <vector>

#include "size_pairs.h"

namespace bench {

// testPicture's colours under an alpha mask of soft-edged shapes laid out
// like a sheet of icons (alpha_picture.cpp says how much is opaque).
std::vector<uint32_t> alphaPicture(Size s, uint32_t seed);

// Shares of a frame's pixels by alpha.
struct AlphaShares {
  double opaque, transparent, edge;
};
AlphaShares alphaShares(const std::vector<uint32_t>& frame);

}  // namespace bench
