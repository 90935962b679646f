// The direct stretch copies: a rectangle of the source into a rectangle of
// the destination in one pass, without intermediate rows. Each makes rows
// firstRow to endRow - 1 of the destination rectangle (the whole copy is 0
// to its height), sampled exactly as the whole copy samples them, so that
// bands made on different threads join up into the whole copy byte for
// byte. False when the arguments are refused; nothing is written then.
#pragma once

#include <cstdint>

#include "image/views.h"
#include "kernels/kernels.h"

namespace zelmar {

// A rectangle of destination pixels.
struct PixelRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// A rectangle of the source in pixels; a negative width or height mirrors
// the copy in that direction.
struct SourceRect {
  double left = 0, top = 0, width = 0, height = 0;
};

// Point-sampled: every destination pixel is a copy of the source pixel under
// the centre of its footprint, fourth byte included.
bool stretchNearest(const DestinationView& destination, PixelRect to, const SourceView& source,
                    SourceRect from, int32_t firstRow, int32_t endRow);

// 16-level bilinear, in the blend form given (the packed form runs through
// the packed set's bilinearRow). The first and last destination pixels of a
// row sample the first and last source pixel positions of the rectangle.
// The packed form blends the fourth byte like the colours; the scalar forms
// write 0 there unless fourthByteFiltered.
bool stretchBilinear(const DestinationView& destination, PixelRect to, const SourceView& source,
                     SourceRect from, const PackedKernels& packed, BlendForm form,
                     int32_t firstRow, int32_t endRow, bool fourthByteFiltered = false);

// The same filter over the whole source, centred: destination pixel i
// samples (i + 1/2) x source / destination - 1/2 (in 32.32, the step
// truncated), and positions before the first or past the last source pixel
// or row read that pixel or row alone. At equal sizes the copy is exact.
bool stretchBilinearCentred(const DestinationView& destination, PixelRect to,
                            const SourceView& source, const PackedKernels& packed, BlendForm form,
                            int32_t firstRow, int32_t endRow, bool fourthByteFiltered);

}  // namespace zelmar
