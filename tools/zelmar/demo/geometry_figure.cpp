// SPDX-License-Identifier: MIT
// Draws the README's picture of the two geometries (docs/geometry.png): a
// row of 4 source pixels between two rows of the 8 pixels a 4 -> 8
// enlargement makes, each output pixel joined to the point of the source it
// samples. Centred on top, engine below.
//
//   zelmar_geometry_figure OUTPUT.png
#include <cstdint>
#include <cstdio>
#include <string>

#include "demo/drawing.h"
#include "errors.h"
#include "formats/picture_file.h"

namespace {

using zelmar::cli::Canvas;

constexpr int32_t kSource = 4, kDestination = 8;
constexpr int32_t kSourcePixel = 96;  // figure pixels per source pixel
constexpr int32_t kDestinationPixel = kSourcePixel * kSource / kDestination;
constexpr int32_t kLeft = 112, kRight = 24, kMargin = 16;
constexpr int32_t kRowHeight = 40, kSourceHeight = 48, kGap = 44;

constexpr uint32_t kBackground = 0xFFFFFF, kInk = 0x202020;

struct Row {
  const char* label;
  int32_t top;
  uint32_t light, dark, mark;
};

// Where output pixel k samples, in 16.16 source pixels from the centre of
// source pixel 0: the library's step, and the start of each geometry.
int32_t samplePosition(bool centred, int32_t k) {
  const int32_t step = int32_t((int64_t(kSource) << 16) / kDestination);
  const int32_t start = centred ? (step - 0x10000) >> 1 : 0;
  return start + k * step;
}

// A position in 16.16 source pixels as a figure column.
int32_t columnOf(int32_t position) {
  return kLeft + int32_t((int64_t(position) + 0x8000) * kSourcePixel >> 16);
}

void drawCells(Canvas& canvas, int32_t top, int32_t height, int32_t count, int32_t size,
               uint32_t light, uint32_t dark) {
  for (int32_t i = 0; i < count; ++i)
    canvas.rectangle(kLeft + i * size, top, size, height, i % 2 ? dark : light);
}

void drawLabel(Canvas& canvas, const char* label, int32_t top, int32_t height) {
  const int32_t scale = 2;
  canvas.text(kMargin, top + (height - Canvas::textHeight(scale)) / 2, scale, label, kInk);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelmar_geometry_figure OUTPUT.png\n");
    return zelmar::cli::kExitUsage;
  }
  const int32_t sourceTop = kMargin + kRowHeight + kGap;
  const Row rows[2] = {
      {"CENTRED", kMargin, 0xD6E4F7, 0xB4CBEC, 0x1F4E9A},
      {"ENGINE", sourceTop + kSourceHeight + kGap, 0xF8E3CC, 0xEDC9A2, 0xB0560A},
  };
  const int32_t width = kLeft + kSource * kSourcePixel + kRight;
  const int32_t height = rows[1].top + kRowHeight + kMargin;
  try {
    Canvas canvas(width, height, kBackground);
    drawCells(canvas, sourceTop, kSourceHeight, kSource, kSourcePixel, 0xD0D0D0, 0xA8A8A8);
    drawLabel(canvas, "SOURCE", sourceTop, kSourceHeight);
    // Ticks at the source pixels' centres, top and bottom.
    for (int32_t n = 0; n < kSource; ++n) {
      const int32_t x = columnOf(n << 16) - 1;
      canvas.rectangle(x, sourceTop, 2, 10, kInk);
      canvas.rectangle(x, sourceTop + kSourceHeight - 10, 2, 10, kInk);
    }
    for (const Row& row : rows) {
      const bool centred = &row == &rows[0];
      drawCells(canvas, row.top, kRowHeight, kDestination, kDestinationPixel, row.light, row.dark);
      drawLabel(canvas, row.label, row.top, kRowHeight);
      const int32_t pixelY = row.top + kRowHeight / 2;
      const int32_t sampleY = centred ? sourceTop : sourceTop + kSourceHeight - 1;
      for (int32_t k = 0; k < kDestination; ++k) {
        const int32_t pixelX = kLeft + k * kDestinationPixel + kDestinationPixel / 2;
        const int32_t sampleX = columnOf(samplePosition(centred, k));
        canvas.line(pixelX - 1, pixelY, sampleX - 1, sampleY, row.mark);
        canvas.disc(pixelX, pixelY, 6, row.mark);
        canvas.disc(sampleX, sampleY, 4, row.mark);
      }
    }
    zelmar::cli::writePictureFile(argv[1], canvas.picture(), zelmar::cli::outputFormatOf(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelmar_geometry_figure: %s\n", e.what());
    return zelmar::cli::kExitFailure;
  }
  return 0;
}
