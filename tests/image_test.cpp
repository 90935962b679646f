#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "image/image.h"

namespace zelmar {
namespace {

struct Layout { int32_t stride, tail; int64_t size; };

TEST(Image, StrideRules) {
  struct Case { int32_t bpp, w, h; Layout dword, qword; };
  const Case cases[] = {
      {32, 320, 240, {1280, 0, 240 * 1280}, {1280, 0, 240 * 1280}},
      {32, 321, 240, {1284, 0, 240 * 1284}, {1288, 4, 240 * 1288}},
      {24, 5, 3, {16, 1, 48}, {16, 1, 48}},
      {8, 3, 4, {4, 1, 16}, {8, 5, 32}},
      {1, 10, 2, {4, 2, 8}, {8, 6, 16}},
  };
  for (const Case& c : cases) {
    Image image(nullptr, c.w, c.h, c.bpp);  // the constructor lays rows out to 8 bytes
    EXPECT_EQ(image.stride, c.qword.stride);
    EXPECT_EQ(image.tailBytes, c.qword.tail);
    EXPECT_EQ(image.sizeBytes, c.qword.size);
    image.computeDwordStride();
    EXPECT_EQ(image.stride, c.dword.stride);
    EXPECT_EQ(image.tailBytes, c.dword.tail);
    EXPECT_EQ(image.sizeBytes, c.dword.size);
  }
  for (int32_t w = 1; w < 100; ++w) {
    Image image(nullptr, w, 1, 32);
    EXPECT_EQ(image.stride, 4 * w + (w % 2) * 4);
    image.computeDwordStride();
    EXPECT_EQ(image.stride, 4 * w);
  }
}

TEST(Image, OwnerStrideOverrideKeepsTheRest) {
  uint32_t pixel = 0;
  Image image(&pixel, 321, 240, 32);
  image.stride = 1284;
  EXPECT_EQ(image.tailBytes, 4);
  EXPECT_EQ(image.sizeBytes, 240 * 1288);
  EXPECT_EQ(image.pixels, reinterpret_cast<uint8_t*>(&pixel));
  EXPECT_EQ(image.palette, nullptr);
}

void putInt(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

TEST(Image, AttachDib) {
  alignas(4) uint8_t header[40 + 16] = {};
  putInt(header + 4, 5);
  putInt(header + 8, 3);
  header[14] = 24;
  header[0] = 99;  // biSize is not looked at
  uint8_t pixels[48];
  Image image(nullptr, 1, 1, 32);
  image.attachDib(pixels, header);
  EXPECT_EQ(image.pixels, pixels);
  EXPECT_EQ(image.palette, header + 40);
  EXPECT_EQ(image.bitsPerPixel, 24);
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.stride, 16);
  EXPECT_EQ(image.tailBytes, 1);
  EXPECT_EQ(image.sizeBytes, 48);

  putInt(header + 8, -3);  // top-down bitmap
  image.attachDib(pixels, header);
  EXPECT_EQ(image.height, -3);
  EXPECT_EQ(image.sizeBytes, -48);

  image.attachBuffer(pixels, 4, 4, 32);
  EXPECT_EQ(image.palette, nullptr);
  EXPECT_EQ(image.stride, 16);
}

TEST(Image, RowAddressesFollowTheStride) {
  uint32_t buffer[40];
  Image image(buffer, 4, 5, 32);
  image.stride = 32;  // padded rows
  EXPECT_EQ(image.row(0), buffer);
  EXPECT_EQ(image.row(3), buffer + 24);
  image.pixels = reinterpret_cast<uint8_t*>(buffer + 32);
  image.stride = -32;  // bottom-up rows
  EXPECT_EQ(image.row(4), buffer);
}

}  // namespace
}  // namespace zelmar
