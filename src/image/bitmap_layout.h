// Row layouts of bitmaps at any depth, and what a Windows bitmap information
// header (BITMAPINFOHEADER) says about its pixels.
#pragma once

#include <cstdint>

namespace zelmar {

struct RowLayout {
  int32_t stride = 0;     // bytes from one row to the next
  int32_t tailBytes = 0;  // bytes after each row's pixel data
  int64_t sizeBytes = 0;  // height x stride (negative for a negative height)
};

// Rows rounded up to a multiple of 4 bytes: the bitmap file convention.
RowLayout dwordAlignedRows(int32_t bitsPerPixel, int32_t width, int32_t height);
// Rows rounded up to a multiple of 8 bytes.
RowLayout qwordAlignedRows(int32_t bitsPerPixel, int32_t width, int32_t height);

struct BitmapDescription {
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top-down
  int32_t bitsPerPixel = 0;
  const uint8_t* palette = nullptr;  // the colour table that follows the header
  RowLayout rows;                    // dwordAlignedRows of the above
};

// Reads biWidth, biHeight and biBitCount of the 40-byte little-endian header
// at header; the colour table is taken to follow it directly, whatever
// biSize says. Nothing is checked: a caller that trusts no file checks the
// sizes itself.
BitmapDescription describeBitmap(const void* header);

}  // namespace zelmar
