// The stretch copies of Image for a band of destination rows: rows
// firstRow to endRow - 1 of the destination rectangle, sampled exactly as the
// whole copy samples them, so that bands made on different threads join up
// into the whole copy byte for byte. The checks and the result are those of
// the whole copy.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace zelmar {

bool stretchNearestRows(Image& destination, int32_t dstLeft, int32_t dstTop, int32_t dstWidth,
                        int32_t dstHeight, const Image& source, double srcLeft, double srcTop,
                        double srcWidth, double srcHeight, int32_t firstRow, int32_t endRow);
bool stretchBilinearRows(Image& destination, int32_t dstLeft, int32_t dstTop, int32_t dstWidth,
                         int32_t dstHeight, const Image& source, double srcLeft, double srcTop,
                         double srcWidth, double srcHeight, int32_t firstRow, int32_t endRow);

}  // namespace zelmar
