// Point-sampled stretch copy: every destination pixel is a whole source
// pixel, sampled at the centre of its footprint.
#include <cmath>

#include "image/image.h"
#include "image/stretch.h"
#include "image/stretch_geometry.h"

namespace zelmar {

namespace {

// Start and step of one direction in 32.32. The start is nudged one unit in
// the direction of travel so that a centre falling exactly on a pixel
// boundary goes to the pixel being entered.
bool nearestAxis(double origin, double size, int32_t count, int64_t& start, int64_t& step) {
  using namespace stretch;
  int64_t rounded;
  if (!toFixed(size * kFixedOne / count, step)) return false;  // truncates toward zero
  if (!toFixed(std::round(origin * kFixedOne), rounded)) return false;  // halves away from 0
  if (rounded != 0) {
    if (size > 0) rounded += 1;
    if (size < 0) rounded -= 1;
  }
  return !__builtin_add_overflow(rounded, step / 2, &start);
}

}  // namespace

bool Image::stretchNearest(int32_t dstLeft, int32_t dstTop, int32_t dstWidth, int32_t dstHeight,
                           const Image& source, double srcLeft, double srcTop, double srcWidth,
                           double srcHeight) {
  return stretchNearestRows(*this, dstLeft, dstTop, dstWidth, dstHeight, source, srcLeft, srcTop,
                            srcWidth, srcHeight, 0, dstHeight);
}

bool stretchNearestRows(Image& destination, int32_t dstLeft, int32_t dstTop, int32_t dstWidth,
                        int32_t dstHeight, const Image& source, double srcLeft, double srcTop,
                        double srcWidth, double srcHeight, int32_t firstRow, int32_t endRow) {
  using namespace stretch;
  Sampling at;
  if (!planCopy(destination, dstLeft, dstTop, dstWidth, dstHeight, source, srcLeft, srcTop,
                srcWidth, srcHeight, nearestAxis, at))
    return false;

  if (firstRow < 0) firstRow = 0;
  if (endRow > dstHeight) endRow = dstHeight;
  uint64_t rowPos = uint64_t(at.rowStart) + uint64_t(firstRow) * uint64_t(at.rowStep);
  for (int32_t j = firstRow; j < endRow; ++j, rowPos += uint64_t(at.rowStep)) {
    const uint32_t* in = source.row(int32_t(wholePart(rowPos)));
    uint32_t* out = destination.row(dstTop + j) + dstLeft;
    uint64_t colPos = uint64_t(at.colStart);
    for (int32_t i = 0; i < dstWidth; ++i, colPos += uint64_t(at.colStep)) out[i] = in[wholePart(colPos)];
  }
  return true;
}

}  // namespace zelmar
