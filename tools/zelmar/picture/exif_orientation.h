// SPDX-License-Identifier: MIT
// The orientation tag of an EXIF block: read to turn the picture upright,
// and reset once it has been.
#pragma once

#include <cstdint>
#include <vector>

namespace zelmar::cli {

// The block's orientation, 1 to 8; 1 when it has none or it is malformed.
int exifOrientation(const std::vector<uint8_t>& exif);

// Sets the orientation tag to 1 (as stored) where the block has one.
void resetExifOrientation(std::vector<uint8_t>& exif);

}  // namespace zelmar::cli
