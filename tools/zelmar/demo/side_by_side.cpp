// SPDX-License-Identifier: MIT
// Puts the same corner of a picture and of its enlargements side by side,
// each zoomed with whole pixels to the same scale, for the demo: a shift of
// a fraction of a pixel between geometries shows against the source.
//
//   zelmar_side_by_side OUTPUT.png X,Y,W,H ZOOM LABEL=FILE...
//
// X,Y,W,H is the corner in the first file's pixels, ZOOM the figure pixels
// per pixel of that file. Every other file must be a whole multiple of the
// first one's size (the same in both directions) that divides ZOOM. Ticks
// along each panel's edges mark the first file's pixels.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/drawing.h"
#include "errors.h"
#include "formats/picture_file.h"

namespace {

using zelmar::cli::Canvas;
using zelmar::cli::Picture;
using zelmar::cli::UsageError;

constexpr int32_t kMargin = 16, kGap = 32, kLabelScale = 2, kTick = 6;
constexpr uint32_t kBackground = 0xFFFFFF, kInk = 0x202020;

struct Panel {
  std::string label;
  Picture picture;
  int32_t factor = 1;  // its size over the first file's
};

struct Corner {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

Corner parseCorner(const std::string& text) {
  Corner c;
  char end = 0;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &c.x, &c.y, &c.width, &c.height, &end) != 4 ||
      c.x < 0 || c.y < 0 || c.width < 1 || c.height < 1)
    throw UsageError("corner '" + text + "': expected X,Y,WIDTH,HEIGHT in pixels");
  return c;
}

int32_t parseZoom(const std::string& text) {
  char end = 0;
  int32_t zoom = 0;
  if (std::sscanf(text.c_str(), "%d%c", &zoom, &end) != 1 || zoom < 1 || zoom > 64)
    throw UsageError("zoom '" + text + "': expected a whole number from 1 to 64");
  return zoom;
}

std::vector<Panel> readPanels(int argc, char** argv, const Corner& corner, int32_t zoom) {
  std::vector<Panel> panels;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    if (equals == std::string::npos) throw UsageError("'" + arg + "': expected LABEL=FILE");
    Panel panel;
    panel.label = arg.substr(0, equals);
    Canvas::textWidth(kLabelScale, panel.label);  // refuses what the font cannot draw
    const std::string path = arg.substr(equals + 1);
    panel.picture = zelmar::cli::readPictureFile(path).picture;
    if (!panels.empty()) {
      const Picture& first = panels.front().picture;
      panel.factor = panel.picture.width / first.width;
      if (panel.factor < 1 || panel.picture.width != first.width * panel.factor ||
          panel.picture.height != first.height * panel.factor || zoom % panel.factor)
        throw UsageError(path +
                         ": not a whole multiple of the first file's size dividing the zoom");
    } else if (int64_t(corner.x) + corner.width > panel.picture.width ||
               int64_t(corner.y) + corner.height > panel.picture.height) {
      throw UsageError(path + ": the corner lies outside the picture");
    }
    panels.push_back(std::move(panel));
  }
  return panels;
}

void drawPanel(Canvas& canvas, const Panel& panel, const Corner& corner, int32_t zoom, int32_t left,
               int32_t top) {
  const int32_t f = panel.factor, cell = zoom / f;
  const Picture& p = panel.picture;
  for (int32_t y = 0; y < corner.height * f; ++y)
    for (int32_t x = 0; x < corner.width * f; ++x)
      canvas.rectangle(
          left + x * cell, top + y * cell, cell, cell,
          p.pixels[size_t(corner.y * f + y) * size_t(p.width) + size_t(corner.x * f + x)]);
  // A frame, so that white pixels at the edge stay visible, and the ticks
  // outside it.
  const int32_t width = corner.width * zoom, height = corner.height * zoom;
  canvas.rectangle(left - 2, top - 2, width + 4, 2, kInk);
  canvas.rectangle(left - 2, top + height, width + 4, 2, kInk);
  canvas.rectangle(left - 2, top, 2, height, kInk);
  canvas.rectangle(left + width, top, 2, height, kInk);
  for (int32_t i = 0; i <= corner.width; ++i) {
    canvas.rectangle(left + i * zoom - 1, top - kTick - 2, 2, kTick, kInk);
    canvas.rectangle(left + i * zoom - 1, top + height + 2, 2, kTick, kInk);
  }
  for (int32_t i = 0; i <= corner.height; ++i) {
    canvas.rectangle(left - kTick - 2, top + i * zoom - 1, kTick, 2, kInk);
    canvas.rectangle(left + width + 2, top + i * zoom - 1, kTick, 2, kInk);
  }
  canvas.text(left, top + height + kTick + 10, kLabelScale, panel.label, kInk);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: zelmar_side_by_side OUTPUT.png X,Y,W,H ZOOM LABEL=FILE...\n");
    return zelmar::cli::kExitUsage;
  }
  try {
    const Corner corner = parseCorner(argv[2]);
    const int32_t zoom = parseZoom(argv[3]);
    const std::vector<Panel> panels = readPanels(argc - 4, argv + 4, corner, zoom);
    // The corner lies in a picture of at most 32767 pixels a side, so a
    // panel is at most 64 times that; the whole figure is checked in 64 bits.
    const int32_t panelWidth = corner.width * zoom, panelHeight = corner.height * zoom;
    const int32_t count = int32_t(panels.size());
    const int64_t width = 2 * kMargin + int64_t(count) * panelWidth + (count - 1) * kGap;
    const int64_t height = 2 * kMargin + panelHeight + kTick + 10 + Canvas::textHeight(kLabelScale);
    const std::string problem = zelmar::cli::sizeProblem(width, height);
    if (!problem.empty()) throw UsageError("the figure would have " + problem);
    Canvas canvas(int32_t(width), int32_t(height), kBackground);
    for (int32_t i = 0; i < count; ++i)
      drawPanel(canvas, panels[size_t(i)], corner, zoom, kMargin + i * (panelWidth + kGap),
                kMargin);
    zelmar::cli::writePictureFile(argv[1], canvas.picture(), zelmar::cli::outputFormatOf(argv[1]));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "zelmar_side_by_side: %s\n", e.what());
    return zelmar::cli::kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelmar_side_by_side: %s\n", e.what());
    return zelmar::cli::kExitFailure;
  }
  return 0;
}
