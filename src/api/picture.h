// SPDX-License-Identifier: MIT
// Where the picture of a scaler lies in its destination: the one rule for
// its size (picture width and height, a picture aspect, the first release's
// letterbox aspect) and its place (centred when bands surround it).
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "zelmar/zelmar.h"

namespace zelmar {

struct PicturePlacement {
  PictureRect rect;
  bool bands = false;  // the destination outside rect is filled
};

// Places the picture of options o (already checked, its layout's missing
// fields filled in) in a destination of dstWidth x dstHeight pixels;
// ZELMAR_OK; ZELMAR_ERROR_PICTURE_SIZE for picture options out of range
// (placement then holds nothing); ZELMAR_ERROR_DESTINATION_SIZE when a
// picture of the requested aspect has a side too small to scale into
// (placement then holds that picture).
// leastSide is the geometry's smallest picture side.
ZelmarError placePicture(const ZelmarOptions& o, bool firstLayout, int32_t leastSide,
                         int32_t dstWidth, int32_t dstHeight, PicturePlacement& placement);

}  // namespace zelmar
