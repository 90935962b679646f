// Point-sampled stretch copy: every destination pixel is a whole source
// pixel, sampled at the centre of its footprint.
#include <cmath>

#include "image/stretch.h"
#include "image/stretch_geometry.h"
#include "kernels/fixed_point.h"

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

bool stretchNearest(const DestinationView& destination, PixelRect to, const SourceView& source,
                    SourceRect from, int32_t firstRow, int32_t endRow) {
  using namespace stretch;
  Sampling at;
  if (!planCopy(destination, to, source, from, nearestAxis, at)) return false;

  if (firstRow < 0) firstRow = 0;
  if (endRow > to.height) endRow = to.height;
  uint64_t rowPos = uint64_t(at.rowStart) + uint64_t(firstRow) * uint64_t(at.rowStep);
  for (int32_t j = firstRow; j < endRow; ++j, rowPos += uint64_t(at.rowStep)) {
    const uint32_t* in = source.row(int32_t(columnOf(rowPos)));
    uint32_t* out = destination.row(to.top + j) + to.left;
    uint64_t colPos = uint64_t(at.colStart);
    for (int32_t i = 0; i < to.width; ++i, colPos += uint64_t(at.colStep)) out[i] = in[columnOf(colPos)];
  }
  return true;
}

}  // namespace zelmar
