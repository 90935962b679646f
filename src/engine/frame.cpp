// SPDX-License-Identifier: MIT
// The frame entry: the bands around the picture, and the picture's view for
// the driver setup chose.
#include "engine/frame.h"

namespace zelmar {

namespace {

void fillPixels(uint32_t* p, int32_t count, uint32_t pixel) {
  for (int32_t i = 0; i < count; ++i) p[i] = pixel;
}

void fillBands(const EnginePlan& plan, const DestinationView& destination) {
  const PictureRect& p = plan.picture;
  const uint32_t pixel = plan.bandPixel;
  const int32_t right = destination.width - p.left - p.width;
  int32_t y = 0;
  for (; y < p.top; ++y) fillPixels(destination.row(y), destination.width, pixel);
  for (int32_t r = 0; r < p.height; ++r, ++y) {
    uint32_t* row = destination.row(y);
    fillPixels(row, p.left, pixel);
    fillPixels(row + p.left + p.width, right, pixel);
  }
  for (; y < destination.height; ++y) fillPixels(destination.row(y), destination.width, pixel);
}

}  // namespace

DestinationView prepareFrame(const ResizeEngine& engine, const DestinationView& destination) {
  const EnginePlan& plan = engine.plan;
  if (plan.bands) fillBands(plan, destination);
  const PictureRect& p = plan.picture;
  return {reinterpret_cast<uint8_t*>(destination.row(p.top) + p.left), destination.stride, p.width,
          p.height};
}

void resizeFrame(const ResizeEngine& engine, const SourceView& source,
                 const DestinationView& destination) {
  const DestinationView picture = prepareFrame(engine, destination);
  runPictureRows(engine, engine.rows, source, picture, 0, engine.plan.picture.height);
}

}  // namespace zelmar
