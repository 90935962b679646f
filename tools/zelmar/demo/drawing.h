// SPDX-License-Identifier: MIT
// Flat drawing on a Picture for the figures the demo and the README show:
// rectangles, lines, discs and labels in a 5x7 pixel font. Integer
// arithmetic only, so a figure comes out the same bytes on every machine and
// the committed one can be checked against a fresh drawing.
#pragma once

#include <cstdint>
#include <string>

#include "picture/picture.h"

namespace zelmar::cli {

// Colours as 0xRRGGBB, the layout of the pixels.
class Canvas {
 public:
  Canvas(int32_t width, int32_t height, uint32_t background);

  // Everything outside the picture is clipped.
  void rectangle(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t colour);
  // A line 2 pixels thick between the two points, ends included.
  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
  void disc(int32_t centreX, int32_t centreY, int32_t radius, uint32_t colour);
  // Upper-case letters, digits, space and . , : - > ( ) /, each glyph
  // scale x scale pixels per font pixel; throws std::invalid_argument for
  // any other character.
  void text(int32_t left, int32_t top, int32_t scale, const std::string& text, uint32_t colour);
  static int32_t textWidth(int32_t scale, const std::string& text);
  static int32_t textHeight(int32_t scale) { return 7 * scale; }

  void put(int32_t x, int32_t y, uint32_t colour);
  const Picture& picture() const { return picture_; }

 private:
  Picture picture_;
};

}  // namespace zelmar::cli
