// SPDX-License-Identifier: MIT
// zelmarPlacePicture: where the picture goes for each picture option, the
// refusals that still place it, and the promise that a scaler made with the
// same options writes its picture exactly there.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zelmar/zelmar.h"
#include "zelmar/zelmar.hpp"

namespace {

// Checks where a picture lands in its destination by running one table of cases through placement,
// creation and scaling, and requiring the three to agree. Each case gives the sizes, a callback
// that changes the default options, and the code and rectangle expected. The first test compares
// the placement and the code for each case, and requires creation to return the same code. The
// second scales a white frame for the cases that succeed and checks every destination pixel
// against the placed rectangle. The last two tests use fixed inputs of their own, for the smaller
// options layout and the C++ wrapper.
struct PlacementCase {
  const char* name;
  int32_t dstWidth, dstHeight, srcWidth, srcHeight;
  // Empty where the case wants the default options.
  std::function<void(ZelmarOptions&)> set;
  ZelmarError code;
  // In the order left, top, width, height, least source width, least source height. It is compared
  // for refused cases too, where {} means six zeros.
  ZelmarPicture expected;
};

// The defaults go in first and the case's changes second, since the initialiser would otherwise
// overwrite them.
ZelmarOptions optionsOf(const PlacementCase& c, std::size_t size = sizeof(ZelmarOptions)) {
  ZelmarOptions o;
  zelmarInitOptionsOfSize(&o, size);
  // Calling an empty std::function throws, so a case with nullptr is skipped here.
  if (c.set) c.set(o);
  return o;
}

constexpr int32_t kEngine = ZELMAR_GEOMETRY_ENGINE;

// Bands that do not halve evenly put the extra pixel on the right or at the bottom: a 40 wide
// picture in 101 leaves 61, so left is 30 and 31 remain.
const std::vector<PlacementCase>& cases() {
  static const std::vector<PlacementCase> all = {
      {"whole destination", 320, 200, 64, 48, nullptr, ZELMAR_OK, {0, 0, 320, 200, 1, 1}},
      {"16:9 box in 4:3", 640, 480, 64, 48,
       [](ZelmarOptions& o) { o.pictureAspect = 16.0 / 9; }, ZELMAR_OK, {0, 60, 640, 360, 1, 1}},
      {"4:3 box in 16:9", 1920, 1080, 64, 48,
       [](ZelmarOptions& o) { o.pictureAspect = 4.0 / 3; }, ZELMAR_OK, {240, 0, 1440, 1080, 1, 1}},
      {"odd band goes right", 101, 40, 64, 48,
       [](ZelmarOptions& o) { o.pictureAspect = 1.0; }, ZELMAR_OK, {30, 0, 40, 40, 1, 1}},
      {"picture size at the corner", 300, 200, 64, 48,
       [](ZelmarOptions& o) { o.pictureWidth = 100, o.pictureHeight = 50; }, ZELMAR_OK,
       {0, 0, 100, 50, 1, 1}},
      {"picture size centred", 300, 200, 64, 48,
       [](ZelmarOptions& o) { o.pictureWidth = 101, o.pictureHeight = 51, o.letterbox = 1; },
       ZELMAR_OK, {99, 74, 101, 51, 1, 1}},
      {"engine aspect letterbox", 640, 480, 64, 48,
       [](ZelmarOptions& o) { o.letterbox = 1, o.aspect = 0.5625; }, ZELMAR_OK,
       {0, 60, 640, 360, 1, 1}},
      {"the engine geometry's linear needs two rows", 64, 64, 1, 1,
       [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_LINEAR, o.geometry = kEngine; },
       ZELMAR_ERROR_SOURCE_SIZE, {0, 0, 64, 64, 1, 2}},
      {"the engine geometry's fixed cubic needs three columns", 64, 64, 2, 40,
       [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_FIXED_CUBIC, o.geometry = kEngine; },
       ZELMAR_ERROR_SOURCE_SIZE, {0, 0, 64, 64, 3, 1}},
      {"the engine geometry's nearest takes one pixel", 64, 64, 1, 1,
       [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_NEAREST, o.geometry = kEngine; },
       ZELMAR_OK, {0, 0, 64, 64, 1, 1}},
      {"the engine geometry's cubic source too small", 64, 64, 2, 2,
       [](ZelmarOptions& o) { o.geometry = kEngine; }, ZELMAR_ERROR_SOURCE_SIZE,
       {0, 0, 64, 64, 3, 3}},
      {"the centred cubic takes one pixel", 64, 64, 1, 1, nullptr, ZELMAR_OK,
       {0, 0, 64, 64, 1, 1}},
      {"a picture of one pixel", 1, 1, 64, 48, nullptr, ZELMAR_OK, {0, 0, 1, 1, 1, 1}},
      {"source too large", 64, 64, 40000, 20, nullptr, ZELMAR_ERROR_SOURCE_SIZE,
       {0, 0, 64, 64, 1, 1}},
      {"aspect side too small for the engine geometry", 400, 20, 64, 48,
       [](ZelmarOptions& o) { o.pictureAspect = 40.0, o.geometry = kEngine; },
       ZELMAR_ERROR_DESTINATION_SIZE, {0, 5, 400, 10, 3, 3}},
      {"aspect side of no pixel", 400, 20, 64, 48,
       [](ZelmarOptions& o) { o.pictureAspect = 1000.0; }, ZELMAR_ERROR_DESTINATION_SIZE,
       {0, 10, 400, 0, 1, 1}},
      {"destination too small for the engine geometry", 12, 300, 64, 48,
       [](ZelmarOptions& o) { o.geometry = kEngine; }, ZELMAR_ERROR_DESTINATION_SIZE,
       {0, 0, 12, 300, 3, 3}},
      {"empty destination", 0, 300, 64, 48, nullptr, ZELMAR_ERROR_DESTINATION_SIZE, {}},
      {"picture wider than destination", 100, 100, 64, 48,
       [](ZelmarOptions& o) { o.pictureWidth = 101; }, ZELMAR_ERROR_PICTURE_SIZE, {}},
      {"aspect with a width", 100, 100, 64, 48,
       [](ZelmarOptions& o) { o.pictureAspect = 2, o.pictureWidth = 50; },
       ZELMAR_ERROR_PICTURE_SIZE, {}},
      {"unknown filter", 100, 100, 64, 48, [](ZelmarOptions& o) { o.filter = 9; },
       ZELMAR_ERROR_FILTER, {}},
  };
  return all;
}

// One string for all six fields, so that a single comparison covers them and a failure prints the
// whole placement.
std::string text(const ZelmarPicture& p) {
  return std::to_string(p.left) + "," + std::to_string(p.top) + " " + std::to_string(p.width) +
         "x" + std::to_string(p.height) + " min " + std::to_string(p.minSourceWidth) + "x" +
         std::to_string(p.minSourceHeight);
}

TEST(PicturePlacement, EachPictureOptionPlacesThePicture) {
  for (const PlacementCase& c : cases()) {
    const ZelmarOptions o = optionsOf(c);
    // Left uninitialised: the comparison below relies on the call filling every field even when it
    // returns an error.
    ZelmarPicture p;
    EXPECT_EQ(zelmarPlacePicture(c.dstWidth, c.dstHeight, c.srcWidth, c.srcHeight, &o, &p), c.code)
        << c.name;
    EXPECT_EQ(text(p), text(c.expected)) << c.name;
    // The same code as creating the scaler.
    ZelmarScaler* scaler = nullptr;
    EXPECT_EQ(zelmarCreate(c.dstWidth, c.dstHeight, c.srcWidth, c.srcHeight, &o, &scaler), c.code)
        << c.name;
    // Reached for refused cases as well, with whatever zelmarCreate left in the pointer that began
    // as null.
    zelmarDestroy(scaler);
  }
}

// A white frame through a scaler with a coloured letterbox: the picture's
// pixels are exactly the placed rectangle, the bands everything else.
TEST(PicturePlacement, ScalersWriteThePictureWherePlaced) {
  // The option takes the low 24 bits only; the bands are expected with 255 in the fourth byte.
  constexpr uint32_t kBand = 0xFF336699u;
  for (const PlacementCase& c : cases()) {
    if (c.code != ZELMAR_OK) continue;
    ZelmarOptions o = optionsOf(c);
    // Cases with an aspect get filled bands. "picture size at the corner" keeps the letterbox off,
    // and so checks that pixels outside the picture are not written.
    o.letterbox = o.letterbox || o.pictureAspect != 0;
    o.fillColour = kBand & 0xFFFFFFu;
    ZelmarPicture p;
    // Placed afresh with the changed options, since the scaler below is made from these same ones.
    ASSERT_EQ(zelmarPlacePicture(c.dstWidth, c.dstHeight, c.srcWidth, c.srcHeight, &o, &p),
              ZELMAR_OK)
        << c.name;
    ZelmarScaler* s = nullptr;
    ASSERT_EQ(zelmarCreate(c.dstWidth, c.dstHeight, c.srcWidth, c.srcHeight, &o, &s), ZELMAR_OK);
    // White throughout, so that blending neighbours still gives white and a wrong pixel means a
    // wrong place.
    const std::vector<uint32_t> source(std::size_t(c.srcWidth) * c.srcHeight, 0xFFFFFFFFu);
    // Differs from both white and the band colour, so a pixel that was never written shows up
    // inside the picture as well as in a band.
    constexpr uint32_t kUntouched = 0x01020304u;
    std::vector<uint32_t> frame(std::size_t(c.dstWidth) * c.dstHeight, kUntouched);
    ASSERT_EQ(zelmarScale(s, source.data(), c.srcWidth * 4, frame.data(), c.dstWidth * 4),
              ZELMAR_OK);
    zelmarDestroy(s);
    const uint32_t outside = o.letterbox ? kBand : kUntouched;
    // Counted rather than expected one by one: a misplaced 1920 x 1080 picture could otherwise
    // print over a million failures.
    int32_t wrong = 0;
    for (int32_t y = 0; y < c.dstHeight; ++y)
      for (int32_t x = 0; x < c.dstWidth; ++x) {
        // The right and bottom limits are exclusive: with left 240 and width 1440, columns 240 to
        // 1679 are inside.
        const bool inside =
            x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
        wrong += frame[std::size_t(y) * c.dstWidth + x] != (inside ? 0xFFFFFFFFu : outside);
      }
    EXPECT_EQ(wrong, 0) << c.name << ": " << text(p);
  }
}

// With options of this smaller size, a width of 101 gives a picture of 100 and a least source of 3
// x 3, whereas the default options fill the whole destination and accept one pixel.
TEST(PicturePlacement, TheFirstLayoutKeepsItsEvenWidth) {
  ZelmarOptions o;
  zelmarInitOptionsOfSize(&o, ZELMAR_OPTIONS_SIZE_0_1);
  ZelmarPicture p;
  ASSERT_EQ(zelmarPlacePicture(101, 64, 50, 32, &o, &p), ZELMAR_OK);
  EXPECT_EQ(text(p), text({0, 0, 100, 64, 3, 3}));
  EXPECT_EQ(zelmarPlacePicture(101, 64, 50, 32, &o, nullptr), ZELMAR_ERROR_NULL_ARGUMENT);
}

// A 2 x 2 source is refused here, yet the wrapper hands back the code together with a filled
// picture.
TEST(PicturePlacement, TheWrapperReturnsTheCode) {
  const zelmar::Placement p = zelmar::placePicture(
      {640, 480}, {2, 2}, zelmar::Options().geometry(zelmar::Geometry::Engine));
  EXPECT_EQ(p.code, ZELMAR_ERROR_SOURCE_SIZE);
  EXPECT_EQ(p.picture.minSourceWidth, 3);
  EXPECT_EQ(p.picture.width, 640);
}

}  // namespace
