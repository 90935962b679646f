// The frame entry: letterbox border, where the picture starts, and the
// hand-over to the code of the filter mode.
#include "engine/frame.h"

#include <algorithm>
#include <cstring>

#include "engine/drivers.h"
#include "image/stretch.h"

namespace zelmar {

namespace {

struct Borders {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// The bands around the picture, which setup has placed.
Borders letterboxBorders(const ResizeEngine& engine, const DestinationView& destination) {
  Borders b;
  if (!engine.letterbox) return b;
  b.left = engine.picture.left;
  b.right = destination.width - engine.picture.left - engine.activeWidth;
  b.top = engine.picture.top;
  b.bottom = destination.height - engine.picture.top - engine.activeHeight;
  return b;
}

void fillPixels(uint32_t* p, int32_t count, uint32_t colour) {
  for (int32_t i = 0; i < count; ++i) p[i] = colour;
}

void fillBorder(const ResizeEngine& engine, const DestinationView& destination, const Borders& b) {
  uint32_t colour = swapRedBlue(engine.fillColour);
  if (engine.opaque || engine.kernels.arithmetic.fourthByteFiltered) colour |= kOpaque;
  int32_t y = 0;
  for (; y < b.top; ++y) fillPixels(destination.row(y), destination.width, colour);
  for (int32_t r = 0; r < engine.activeHeight; ++r, ++y) {
    uint32_t* row = destination.row(y);
    fillPixels(row, b.left, colour);
    fillPixels(row + b.left + engine.activeWidth, b.right, colour);
  }
  for (int32_t r = 0; r < b.bottom; ++r, ++y) fillPixels(destination.row(y), destination.width, colour);
}

}  // namespace

uint32_t swapRedBlue(uint32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

FrameLayout prepareFrame(const ResizeEngine& engine, const DestinationView& destination) {
  const Borders b = letterboxBorders(engine, destination);
  if (engine.letterbox) fillBorder(engine, destination, b);
  FrameLayout layout;
  layout.left = b.left;
  layout.top = b.top;
  layout.picture = {reinterpret_cast<uint8_t*>(destination.row(b.top) + b.left), destination.stride,
                    engine.activeWidth, engine.activeHeight};
  return layout;
}

namespace {

// The stretch copies' rows, a few at a time so that an opaque fourth byte is
// written while they are still in the cache.
void stretchRows(const ResizeEngine& engine, const SourceView& source,
                 const DestinationView& destination, const FrameLayout& layout, int32_t firstRow,
                 int32_t endRow) {
  const PixelRect to{layout.left, layout.top, engine.activeWidth, engine.activeHeight};
  const SourceRect from{0.0, 0.0, double(source.width), double(source.height)};
  const KernelChoice& k = engine.kernels;
  const bool centred = engine.geometry == SamplingGeometry::Centred;
  constexpr int32_t kRowsAtOnce = 8;
  const int32_t chunk = engine.opaque ? kRowsAtOnce : endRow - firstRow;
  for (int32_t y = firstRow; y < endRow; y += chunk) {
    const int32_t end = std::min(endRow, y + chunk);
    if (engine.filterMode == kFilterNearest)
      stretchNearest(destination, to, source, from, y, end);  // centred already
    else if (centred)
      stretchBilinearCentred(destination, to, source, *k.packed, k.arithmetic.blends, y, end,
                             k.arithmetic.fourthByteFiltered);
    else
      stretchBilinear(destination, to, source, from, *k.packed, k.arithmetic.blends, y, end,
                      k.arithmetic.fourthByteFiltered);
    if (engine.opaque)
      for (int32_t r = y; r < end; ++r) makeOpaque(layout.picture.row(r), engine.activeWidth);
  }
}

}  // namespace

void runPictureRows(const ResizeEngine& engine, const RowBuffers& buffers, const SourceView& source,
                    const DestinationView& destination, const FrameLayout& layout,
                    int32_t firstRow, int32_t endRow) {
  if (engine.copiesSource) {
    for (int32_t y = firstRow; y < endRow; ++y) {
      uint32_t* row = layout.picture.row(y);
      std::memcpy(row, source.row(y), std::size_t(engine.activeWidth) * sizeof(uint32_t));
      if (engine.opaque) makeOpaque(row, engine.activeWidth);
    }
    return;
  }
  switch (engine.filterMode) {
    case kFilterNearest:
    case kFilterBilinear:
      stretchRows(engine, source, destination, layout, firstRow, endRow);
      break;
    case kFilterFixedCubic:
      runCubicRows(engine, buffers.block.get(), source, layout.picture, firstRow, endRow);
      break;
    case kFilterLinear:
    case kFilterCubic:
      runRingRows(engine, buffers.ring.get(), source, layout.picture, firstRow, endRow);
      break;
  }
}

void resizeFrame(const ResizeEngine& engine, const SourceView& source,
                 const DestinationView& destination) {
  const FrameLayout layout = prepareFrame(engine, destination);
  runPictureRows(engine, engine.rows, source, destination, layout, 0, engine.activeHeight);
}

}  // namespace zelmar
