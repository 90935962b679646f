// Row layouts of bitmaps at every depth, the bitmap information header as
// describeBitmap reads it, and the row addresses of the frame views.
#include <gtest/gtest.h>

#include <cstdint>

#include "image/bitmap_layout.h"
#include "image/views.h"

namespace zelmar {
namespace {

void expectLayout(const RowLayout& got, int32_t stride, int32_t tail, int64_t size,
                  const char* what) {
  EXPECT_EQ(got.stride, stride) << what;
  EXPECT_EQ(got.tailBytes, tail) << what;
  EXPECT_EQ(got.sizeBytes, size) << what;
}

TEST(BitmapLayout, StrideRules) {
  struct Expected {
    int32_t stride, tail;
    int64_t size;
  };
  struct Case {
    const char* what;
    int32_t bpp, w, h;
    Expected dword, qword;
  };
  const Case cases[] = {
      {"32-bit, even width", 32, 320, 240, {1280, 0, 240 * 1280}, {1280, 0, 240 * 1280}},
      {"32-bit, odd width", 32, 321, 240, {1284, 0, 240 * 1284}, {1288, 4, 240 * 1288}},
      {"24-bit", 24, 5, 3, {16, 1, 48}, {16, 1, 48}},
      {"24-bit, one pixel", 24, 1, 1, {4, 1, 4}, {8, 5, 8}},
      {"16-bit", 16, 3, 2, {8, 2, 16}, {8, 2, 16}},
      {"8-bit", 8, 3, 4, {4, 1, 16}, {8, 5, 32}},
      {"4-bit, a half byte left over", 4, 3, 2, {4, 2, 8}, {8, 6, 16}},
      {"1-bit", 1, 10, 2, {4, 2, 8}, {8, 6, 16}},
      {"1-bit, a whole row word", 1, 64, 1, {8, 0, 8}, {8, 0, 8}},
      // A negative height (a top-down bitmap) gives a negative size.
      {"24-bit, top-down", 24, 5, -3, {16, 1, -48}, {16, 1, -48}},
      // Bits per row and sizes past 32 bits.
      {"24-bit, a row of more than 2^32 bits", 24, 700000001, 3,
       {2100000004, 1, 3 * int64_t(2100000004)}, {2100000008, 5, 3 * int64_t(2100000008)}},
  };
  for (const Case& c : cases) {
    const Expected& d = c.dword;
    const Expected& q = c.qword;
    expectLayout(dwordAlignedRows(c.bpp, c.w, c.h), d.stride, d.tail, d.size, c.what);
    expectLayout(qwordAlignedRows(c.bpp, c.w, c.h), q.stride, q.tail, q.size, c.what);
  }
  for (int32_t w = 1; w < 100; ++w) {
    EXPECT_EQ(dwordAlignedRows(32, w, 1).stride, 4 * w) << w;
    EXPECT_EQ(qwordAlignedRows(32, w, 1).stride, 4 * w + (w % 2) * 4) << w;
  }
}

void putInt32(uint8_t* p, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(u >> (8 * k));
}

TEST(BitmapLayout, DescribeBitmapReadsTheHeader) {
  alignas(4) uint8_t header[40 + 16] = {};
  putInt32(header, 99);  // biSize: not looked at, the colour table follows byte 40
  putInt32(header + 4, 5);
  putInt32(header + 8, 3);
  header[14] = 24;
  const BitmapDescription d = describeBitmap(header);
  EXPECT_EQ(d.width, 5);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.bitsPerPixel, 24);
  EXPECT_EQ(d.palette, header + 40);
  expectLayout(d.rows, 16, 1, 48, "bottom-up 5x3, 24-bit");

  putInt32(header + 8, -3);  // rows stored top-down
  const BitmapDescription topDown = describeBitmap(header);
  EXPECT_EQ(topDown.height, -3);
  expectLayout(topDown.rows, 16, 1, -48, "top-down 5x3, 24-bit");
}

// A header inside a file buffer need not be aligned, and its fields are
// little-endian whatever the host.
TEST(BitmapLayout, DescribeBitmapReadsAnUnalignedHeader) {
  uint8_t file[1 + 40] = {};
  uint8_t* header = file + 1;
  putInt32(header + 4, 0x01020304);
  putInt32(header + 8, -0x00050607);
  header[14] = 0x20;
  header[15] = 0x01;  // biBitCount is a 16-bit field
  const BitmapDescription d = describeBitmap(header);
  EXPECT_EQ(d.width, 0x01020304);
  EXPECT_EQ(d.height, -0x00050607);
  EXPECT_EQ(d.bitsPerPixel, 0x0120);
  EXPECT_EQ(d.palette, header + 40);
}

TEST(FrameViews, RowsFollowTheStride) {
  uint32_t buffer[40] = {};
  // Padded rows: 4 pixels in 32 bytes.
  const SourceView padded{reinterpret_cast<const uint8_t*>(buffer), 32, 4, 5};
  EXPECT_EQ(padded.row(0), buffer);
  EXPECT_EQ(padded.row(3), buffer + 24);
  // Bottom-up rows: row 0 is the last in memory.
  const DestinationView bottomUp{reinterpret_cast<uint8_t*>(buffer + 32), -32, 4, 5};
  EXPECT_EQ(bottomUp.row(0), buffer + 32);
  EXPECT_EQ(bottomUp.row(4), buffer);
}

TEST(FrameViews, TightViewsHaveNothingBetweenRows) {
  uint32_t buffer[21] = {};
  const SourceView source = tightSource(buffer, 7, 3);
  const DestinationView destination = tightDestination(buffer, 7, 3);
  EXPECT_EQ(source.stride, 28);
  EXPECT_EQ(destination.stride, 28);
  EXPECT_EQ(source.width, 7);
  EXPECT_EQ(source.height, 3);
  EXPECT_EQ(source.row(2), buffer + 14);
  EXPECT_EQ(destination.row(2), buffer + 14);
}

}  // namespace
}  // namespace zelmar
