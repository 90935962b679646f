// SPDX-License-Identifier: MIT
#include "demo/drawing.h"

#include <cstdlib>
#include <stdexcept>

namespace zelmar::cli {

namespace {

// Paints filled shapes and bitmap-font labels into the Picture a Canvas owns. Lines and text are
// built from rectangles, and rectangles and discs end in put, the one place that clips and stores
// a pixel, so shapes may hang over the edges. Text finds its glyphs by searching a constant table,
// and a character missing from it raises an exception that textWidth can provoke before anything
// is drawn.
struct Glyph {
  char character;
  const char* rows[7];  // 5 columns each, '#' for ink
};

// clang-format off
constexpr Glyph kFont[] = {
  {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
  {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
  {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
  {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
  {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
  {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
  {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
  {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
  {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
  {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
  {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
  {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
  {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
  {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
  {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
  {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
  {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
  {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
  {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
  {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
  {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
  {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
  {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
  {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
  {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
  {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
  {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
  {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
  {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
  {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
  {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
  {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
  {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
  {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
  {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
  {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
  {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
  {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
  {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
  {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
  {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
  {'>', {"#    ", " #   ", "  #  ", "   # ", "  #  ", " #   ", "#    "}},
  {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
  {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
  {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
};
// clang-format on

const Glyph& glyphOf(char c) {
  // Letters are not folded to upper case, so 'a' throws although 'A' is in the table.
  for (const Glyph& g : kFont)
    if (g.character == c) return g;
  throw std::invalid_argument(std::string("no glyph for '") + c + "'");
}

// Glyphs are 5 font pixels wide with one between them.
constexpr int32_t kAdvance = 6;

}  // namespace

// The picture is allocated first because the background fill goes through put, which clips against
// the picture's size.
Canvas::Canvas(int32_t width, int32_t height, uint32_t background) {
  allocatePicture(picture_, width, height);
  rectangle(0, 0, width, height, background);
}

// Pixels are stored row by row without padding. The mask clears the top byte, so 0xFF202020 is
// stored as 0x202020.
void Canvas::put(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return;
  picture_.pixels[size_t(y) * size_t(picture_.width) + size_t(x)] = colour & 0xFFFFFFu;
}

void Canvas::rectangle(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t colour) {
  // A zero or negative width or height paints nothing. Clipping is done per pixel, so the parts
  // outside still cost time, and top + height and left + width must fit in int32_t.
  for (int32_t y = top; y < top + height; ++y)
    for (int32_t x = left; x < left + width; ++x) put(x, y, colour);
}

void Canvas::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  // Bresenham's walk, each step a 2x2 block.
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  // Equal coordinates give -1, but that axis never steps: with dx 0, error stays at dy, and twice
  // that is below dy.
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // dy is kept negative, so this one sum tracks both axes. From (0,0) to (4,2) it starts at 4 - 2
  // = 2, and the walk visits (0,0), (1,1), (2,1), (3,2) and (4,2).
  int32_t error = dx + dy;
  for (;;) {
    // The block reaches one pixel right and down from the point, so a caller that wants the line
    // centred on a column passes one less.
    rectangle(x0, y0, 2, 2, colour);
    // Tested after drawing, so the end point is included and a line of zero length still leaves
    // one block.
    if (x0 == x1 && y0 == y1) return;
    // Taken once before either update, so both tests judge the same error; when both pass, the
    // step is diagonal.
    const int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// Adding radius to the squared limit approximates a radius half a pixel larger and avoids
// single-pixel tips. For radius 4 the limit is 20, so offset (4,2) is painted and (4,3), at 25, is
// not. The disc is 2 * radius + 1 pixels across, and radius 0 paints one pixel.
void Canvas::disc(int32_t centreX, int32_t centreY, int32_t radius, uint32_t colour) {
  for (int32_t y = -radius; y <= radius; ++y)
    for (int32_t x = -radius; x <= radius; ++x)
      if (x * x + y * y <= radius * radius + radius) put(centreX + x, centreY + y, colour);
}

void Canvas::text(int32_t left, int32_t top, int32_t scale, const std::string& text,
                  uint32_t colour) {
  // Only ink is painted, so whatever lies beneath shows through the gaps. If a character has no
  // glyph, the ones before it are already on the canvas when the exception leaves.
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = glyphOf(text[i]);
    // At scale 2 characters start 12 pixels apart, so the third begins at left + 24.
    const int32_t x0 = left + int32_t(i) * kAdvance * scale;
    for (int32_t row = 0; row < 7; ++row)
      for (int32_t column = 0; column < 5; ++column)
        if (glyph.rows[row][column] == '#')
          rectangle(x0 + column * scale, top + row * scale, scale, scale, colour);
  }
}

int32_t Canvas::textWidth(int32_t scale, const std::string& text) {
  // The glyph is discarded; the lookup is there for its exception, which lets a caller check a
  // label before drawing.
  for (char c : text) glyphOf(c);
  // The last glyph has no gap after it, hence the minus one: three characters at scale 2 take (18
  // - 1) * 2 = 34 pixels. Without the empty case the result would be negative.
  return text.empty() ? 0 : (int32_t(text.size()) * kAdvance - 1) * scale;
}

}  // namespace zelmar::cli
