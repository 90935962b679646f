// SPDX-License-Identifier: MIT
// Copies between the caller's planes, whatever their strides, and packed
// planes the library reads: rows of pixels with nothing between them.
#pragma once

#include <cstdint>

#include "frame_view.h"

namespace zelmar_python {

// The plane's pixels into `to`, packed, rows width x channels bytes apart.
void packPlane(const PlaneView& from, uint8_t* to);

// A packed plane of `to`'s size into `to`'s own strides.
void unpackPlane(const uint8_t* from, const PlaneView& to);

// A 3-channel plane into packed 4-byte pixels with an opaque fourth byte,
// and back: for the geometry the 3-byte format does not take.
void expandToFourChannels(const PlaneView& from, uint8_t* to);
void compactFromFourChannels(const uint8_t* from, const PlaneView& to);

}  // namespace zelmar_python
