// SPDX-License-Identifier: MIT
// The frame entry: the bands around the picture, and the picture's view for
// the driver setup chose.
#include "engine/frame.h"

namespace zelmar {

namespace {

// Pixels first to end - 1 of a row of pixels of bytes bytes, each the low
// bytes of pixel in memory order.
void fillPixels(uint8_t* row, int32_t first, int32_t end, uint32_t pixel, int32_t bytes) {
  if (bytes == 4) {
    uint32_t* p = reinterpret_cast<uint32_t*>(row);
    for (int32_t i = first; i < end; ++i) p[i] = pixel;
    return;
  }
  uint8_t value[4];
  for (int32_t b = 0; b < 4; ++b) value[b] = uint8_t(pixel >> (8 * b));
  for (int32_t i = first; i < end; ++i)
    for (int32_t b = 0; b < bytes; ++b) row[std::ptrdiff_t(i) * bytes + b] = value[b];
}

void fillBands(const EnginePlan& plan, const DestinationView& destination) {
  const PictureRect& p = plan.picture;
  const uint32_t pixel = plan.bandPixel;
  const int32_t n = plan.channels, width = destination.width;
  auto row = [&](int32_t y) { return reinterpret_cast<uint8_t*>(destination.row(y)); };
  int32_t y = 0;
  for (; y < p.top; ++y) fillPixels(row(y), 0, width, pixel, n);
  for (int32_t r = 0; r < p.height; ++r, ++y) {
    fillPixels(row(y), 0, p.left, pixel, n);
    fillPixels(row(y), p.left + p.width, width, pixel, n);
  }
  for (; y < destination.height; ++y) fillPixels(row(y), 0, width, pixel, n);
}

}  // namespace

DestinationView prepareFrame(const ResizeEngine& engine, const DestinationView& destination) {
  const EnginePlan& plan = engine.plan;
  if (plan.bands) fillBands(plan, destination);
  const PictureRect& p = plan.picture;
  return {reinterpret_cast<uint8_t*>(destination.row(p.top)) + std::ptrdiff_t(p.left) * plan.channels,
          destination.stride, p.width, p.height};
}

void resizeFrame(const ResizeEngine& engine, const SourceView& source,
                 const DestinationView& destination) {
  const DestinationView picture = prepareFrame(engine, destination);
  runPictureRows(engine, engine.rows, source, picture, 0, engine.plan.picture.height);
}

}  // namespace zelmar
