// The frame entry: letterbox border, where the picture starts, and the
// hand-over to the code of the filter mode.
#include "engine/engine.h"
#include "image/stretch.h"

namespace zelmar {

namespace {

struct Borders {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// The picture is centred; an odd border gives its extra pixel or row to the
// right or the bottom.
Borders letterboxBorders(const ResizeEngine& engine, const Image& destination) {
  Borders b;
  if (!engine.letterbox) return b;
  // Clamped at 0 where the picture is as large as the destination or larger. A destination 645
  // wide with a picture 640 wide leaves 5: 2 on the left and 3 on the right.
  const int32_t padWidth = destination.width > engine.activeWidth ? destination.width - engine.activeWidth : 0;
  const int32_t padHeight = destination.height > engine.activeHeight ? destination.height - engine.activeHeight : 0;
  b.left = padWidth / 2;
  b.right = padWidth - b.left;
  b.top = padHeight / 2;
  b.bottom = padHeight - b.top;
  return b;
}

void fillPixels(uint32_t* p, int32_t count, uint32_t colour) {
  for (int32_t i = 0; i < count; ++i) p[i] = colour;
}

// One y runs through all three loops, so top band, picture rows and bottom band follow each other
// without a gap. Beside the picture only the two side strips are written; its own pixels are left
// for the filter.
void fillBorder(const ResizeEngine& engine, const Image& destination, const Borders& b) {
  // The swap also clears the top byte, so border pixels have 0 there.
  const uint32_t colour = swapRedBlue(engine.fillColour);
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

// Steps are 16.16 fixed point. Shrinking 1920 to 1280 gives 98304, or 1.5 source pixels. Otherwise
// the ends are matched: 640 to 1280 gives 639 * 65536 / 1279 = 32742, so 1279 steps reach just
// short of 639, and equal sizes give exactly 65536. That branch needs active above 1, as it
// divides by active - 1.
int32_t fixedCubicStep(int32_t src, int32_t active) {
  return active < src ? mulDiv(src, 65536, active) : mulDiv(src - 1, 65536, active - 1);
}

// 0x112233 becomes 0x332211; applying it twice restores the low 24 bits.
uint32_t swapRedBlue(uint32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The product is taken in 64 bits because 32768 * 65536 already exceeds a signed 32-bit integer;
// the quotient is cut toward zero.
int32_t mulDiv(int32_t a, int32_t b, int32_t c) { return int32_t(int64_t(a) * b / c); }

// Runs once per frame, before runPictureRows, which needs the layout and draws no border.
FrameLayout prepareFrame(const ResizeEngine& engine, Image& destination) {
  const Borders b = letterboxBorders(engine, destination);
  if (engine.letterbox) fillBorder(engine, destination, b);
  FrameLayout layout;
  layout.left = b.left;
  layout.top = b.top;
  layout.start = destination.row(b.top) + b.left;
  return layout;
}

// Each mode gets the whole picture's geometry along with the row range, so bands share one
// sampling grid. Bands running at once need separate buffers in the cubic and ring modes; the two
// stretch modes are handed none.
void runPictureRows(const ResizeEngine& engine, const RowBuffers& buffers, const Image& source,
                    Image& destination, const FrameLayout& layout, int32_t firstRow,
                    int32_t endRow) {
  switch (engine.filterMode) {
    case kFilterNearest:
      stretchNearestRows(destination, layout.left, layout.top, engine.activeWidth,
                         engine.activeHeight, source, 0.0, 0.0, source.width, source.height,
                         firstRow, endRow);
      break;
    case kFilterBilinear:
      stretchBilinearRows(destination, layout.left, layout.top, engine.activeWidth,
                          engine.activeHeight, source, 0.0, 0.0, source.width, source.height,
                          firstRow, endRow);
      break;
    case kFilterFixedCubic:
      runCubicRows(engine, buffers.rowBlock, source, destination, layout.start,
                   fixedCubicStep(source.width, engine.activeWidth),
                   fixedCubicStep(source.height, engine.activeHeight), firstRow, endRow);
      break;
    default:
      runRingRows(engine, buffers.ringRows, source, destination, layout.start, firstRow, endRow);
      break;
  }
}

int32_t resizeFrame(const ResizeEngine& engine, const Image& source, Image& destination) {
  const FrameLayout layout = prepareFrame(engine, destination);
  // The whole picture in the engine's own buffers: the stretch copies of
  // modes 0 and 1 are the destination Image's own operations, the drivers
  // those of the other modes.
  switch (engine.filterMode) {
    case kFilterNearest:
      destination.stretchNearest(layout.left, layout.top, engine.activeWidth, engine.activeHeight,
                                 source, 0.0, 0.0, source.width, source.height);
      break;
    case kFilterBilinear:
      destination.stretchBilinear(layout.left, layout.top, engine.activeWidth,
                                  engine.activeHeight, source, 0.0, 0.0, source.width,
                                  source.height);
      break;
    case kFilterFixedCubic:
      runCubicDriver(engine, source, destination, layout.start,
                     fixedCubicStep(source.width, engine.activeWidth),
                     fixedCubicStep(source.height, engine.activeHeight));
      break;
    default:
      runRingDriver(engine, source, destination, layout.start);
      break;
  }
  // Reached from every mode, so the result carries no failure.
  return 0;
}

}  // namespace zelmar
