// SPDX-License-Identifier: MIT
// The three original functions, through the exports alone: zelmarStart,
// zelmarResize and zelmarStop drive one process-wide scaler with the cubic
// filter in the packed form, rows exactly 4 x width bytes apart and the
// picture in the even part of the destination width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/reference_model.h"
#include "support/guarded_pixels.h"
#include "support/model_frames.h"
#include "zelmar/zelmar.h"

namespace {

using zelmar::GuardedPixels;
using zelmar::test_support::Content;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;
using zelmar::test_support::makeSource;
using zelmar::test_support::sameFrame;

// Every test leaves the context stopped, as it found it.
class FrontEnd : public ::testing::Test {
 protected:
  void TearDown() override { zelmarStop(); }
};

// What a frame of the exports holds: the model's cubic frame in the even
// part of the width, every other pixel as it was (fill).
Frame expectedFrame(int32_t dstWidth, int32_t dstHeight, const Frame& source,
                    uint32_t fill = kFrameCanary) {
  reference::FrameSettings settings;
  settings.filter = reference::Filter::Cubic;
  settings.activeWidth = dstWidth & ~1;
  settings.activeHeight = dstHeight;
  return zelmar::test_support::modelFrame(settings, source,
                                          Frame(dstWidth, dstHeight, dstWidth, fill));
}

Frame tightSource(int32_t width, int32_t height, Content content, uint32_t seed) {
  return makeSource(width, height, width, content, seed);
}

// An odd destination width is scaled into its even part; the last pixel of
// every row keeps its value. 17 x 16 from 3 x 3 is the smallest frame the
// exports serve.
TEST_F(FrontEnd, FramesMatchTheModelInTheEvenPartOfTheWidth) {
  const int32_t sizes[][4] = {{640, 480, 320, 240}, {641, 480, 320, 240}, {17, 16, 3, 3},
                              {33, 21, 70, 41}};
  for (const auto& s : sizes) {
    const Frame source = tightSource(s[2], s[3], Content::Noise, 22);
    Frame out(s[0], s[1], s[0], kFrameCanary);
    zelmarStart(s[0], s[1], s[2], s[3]);
    ASSERT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_OK) << s[0] << "x" << s[1];
    EXPECT_TRUE(sameFrame(expectedFrame(s[0], s[1], source), out)) << s[0] << "x" << s[1];
    if (s[0] % 2 != 0) {
      for (int32_t y = 0; y < s[1]; ++y)
        ASSERT_EQ(out.row(y)[s[0] - 1], kFrameCanary) << s[0] << "x" << s[1] << ", row " << y;
    }
  }
}

// 16 and 17 pixels wide both give a 16-pixel picture.
TEST_F(FrontEnd, SixteenAndSeventeenWideMakeTheSamePicture) {
  const Frame source = tightSource(32, 32, Content::Blocks, 5);
  Frame sixteen(16, 16, 16, kFrameCanary), seventeen(17, 16, 17, kFrameCanary);
  zelmarStart(16, 16, 32, 32);
  ASSERT_EQ(zelmarResize(source.origin(), sixteen.origin()), ZELMAR_RESIZE_OK);
  zelmarStart(17, 16, 32, 32);
  ASSERT_EQ(zelmarResize(source.origin(), seventeen.origin()), ZELMAR_RESIZE_OK);
  for (int32_t y = 0; y < 16; ++y) {
    EXPECT_TRUE(std::equal(sixteen.row(y), sixteen.row(y) + 16, seventeen.row(y))) << "row " << y;
    EXPECT_EQ(seventeen.row(y)[16], kFrameCanary) << "row " << y;
  }
}

// Source rows are 4 x width bytes apart, not rounded up: 1284 bytes for 321
// pixels. Both buffers end just below an inaccessible page, so a frame that
// read or wrote rows further apart would fault.
TEST_F(FrontEnd, OddSourceWidthReadsTightRows) {
  const int32_t sw = 321, sh = 240, dw = 640, dh = 480;
  const Frame source = tightSource(sw, sh, Content::Noise, 23);
  ASSERT_EQ(source.storage().size() * 4, std::size_t(1284) * sh);
  GuardedPixels in(source.storage().size()), out(std::size_t(dw) * dh);
  std::copy(source.storage().begin(), source.storage().end(), in.tail(source.storage().size()));
  zelmarStart(dw, dh, sw, sh);
  ASSERT_EQ(zelmarResize(in.tail(source.storage().size()), out.tail(std::size_t(dw) * dh)),
            ZELMAR_RESIZE_OK);
  const Frame expected = expectedFrame(dw, dh, source, GuardedPixels::kCanary);
  EXPECT_TRUE(std::equal(expected.storage().begin(), expected.storage().end(),
                         out.tail(std::size_t(dw) * dh)));
  EXPECT_TRUE(out.intactBelow(std::size_t(dw) * dh));
}

// The buffers may change from one frame to the next: each frame reads its
// own source and writes its own destination, and nothing else.
TEST_F(FrontEnd, LaterFramesReadAndWriteTheirOwnBuffers) {
  const Frame first = tightSource(96, 54, Content::Noise, 24);
  const Frame second = tightSource(96, 54, Content::Blocks, 25);
  Frame outFirst(50, 36, 50, kFrameCanary), outSecond(50, 36, 50, kFrameCanary);
  zelmarStart(50, 36, 96, 54);
  ASSERT_EQ(zelmarResize(first.origin(), outFirst.origin()), ZELMAR_RESIZE_OK);
  ASSERT_EQ(zelmarResize(second.origin(), outSecond.origin()), ZELMAR_RESIZE_OK);
  EXPECT_TRUE(sameFrame(expectedFrame(50, 36, first), outFirst));
  EXPECT_TRUE(sameFrame(expectedFrame(50, 36, second), outSecond));
  // And back into the first destination, from the second source.
  ASSERT_EQ(zelmarResize(second.origin(), outFirst.origin()), ZELMAR_RESIZE_OK);
  EXPECT_TRUE(sameFrame(expectedFrame(50, 36, second), outFirst));
}

// A start while started releases what the previous one prepared
// (LeakSanitizer sees any lost buffer) and makes frames of the new sizes,
// read and written in buffers of exactly those sizes.
TEST_F(FrontEnd, RestartWithOtherSizesGivesFramesOfTheNewSizes) {
  const Frame large = tightSource(1280, 960, Content::Noise, 26);
  Frame outLarge(640, 480, 640, kFrameCanary);
  zelmarStart(640, 480, 1280, 960);
  ASSERT_EQ(zelmarResize(large.origin(), outLarge.origin()), ZELMAR_RESIZE_OK);
  EXPECT_TRUE(sameFrame(expectedFrame(640, 480, large), outLarge));

  const Frame small = tightSource(100, 50, Content::Blocks, 27);
  GuardedPixels in(100 * 50), out(64 * 32);
  std::copy(small.storage().begin(), small.storage().end(), in.tail(100 * 50));
  zelmarStart(64, 32, 100, 50);
  ASSERT_EQ(zelmarResize(in.tail(100 * 50), out.tail(64 * 32)), ZELMAR_RESIZE_OK);
  const Frame expected = expectedFrame(64, 32, small, GuardedPixels::kCanary);
  EXPECT_TRUE(std::equal(expected.storage().begin(), expected.storage().end(), out.tail(64 * 32)));
  EXPECT_TRUE(out.intactBelow(64 * 32));

  // After a stop, a start of the first sizes again.
  zelmarStop();
  Frame again(640, 480, 640, kFrameCanary);
  zelmarStart(640, 480, 1280, 960);
  ASSERT_EQ(zelmarResize(large.origin(), again.origin()), ZELMAR_RESIZE_OK);
  EXPECT_TRUE(sameFrame(outLarge, again));
}

// Stopping is harmless when stopped (at load, or after another test's
// stop), twice in a row, or with no frame since the start; a stopped
// context makes no frame, and a start after it works.
TEST_F(FrontEnd, StopsAreHarmless) {
  zelmarStop();
  zelmarStop();
  zelmarStart(640, 480, 320, 240);
  zelmarStop();
  const Frame source = tightSource(320, 240, Content::Noise, 28);
  Frame out(640, 480, 640, kFrameCanary);
  const Frame untouched = out;
  EXPECT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_NOT_READY);
  EXPECT_TRUE(sameFrame(untouched, out));
  zelmarStart(640, 480, 320, 240);
  ASSERT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_OK);
  EXPECT_TRUE(sameFrame(expectedFrame(640, 480, source), out));
}

// Sizes outside the limits are refused silently: the context is started but
// every frame returns ZELMAR_RESIZE_NOT_READY and writes nothing, until a
// start with sizes it serves. A refused start replaces a working one, whose
// tables and rows it releases: nothing of it makes a frame afterwards.
TEST_F(FrontEnd, RefusedSizesMakeEveryFrameNotReady) {
  struct Refused {
    const char* what;
    int32_t dw, dh, sw, sh;
  };
  const Refused refused[] = {
      {"15 wide, 14 after rounding down to even", 15, 480, 320, 240},
      {"15 high", 640, 15, 320, 240},
      {"destination too wide", 32768, 480, 320, 240},
      {"destination too high", 640, 32768, 320, 240},
      {"source too wide", 640, 480, 40000, 240},
      {"source of no rows", 640, 480, 320, 0},
      {"source of negative width", 640, 480, -320, 240},
      {"source 2 wide, enlarged", 640, 480, 2, 240},
      {"source 2 high, enlarged", 640, 480, 320, 2},
  };
  // A buffer large enough for any of the sizes' frames, so that a frame
  // made despite the refusal would be seen rather than fault.
  const Frame source = tightSource(640, 480, Content::Noise, 29);
  Frame out(640, 480, 640, kFrameCanary);
  const Frame untouched = out;
  EXPECT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_NOT_READY)
      << "never started";
  Frame working(640, 480, 640, kFrameCanary);
  for (const Refused& r : refused) {
    zelmarStart(400, 300, 640, 480);  // widened tables both ways
    ASSERT_EQ(zelmarResize(source.origin(), working.origin()), ZELMAR_RESIZE_OK) << r.what;
    zelmarStart(r.dw, r.dh, r.sw, r.sh);
    for (int frame = 0; frame < 3; ++frame)
      EXPECT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_NOT_READY) << r.what;
    EXPECT_TRUE(sameFrame(untouched, out)) << r.what;
  }
  zelmarStart(16, 16, 640, 480);
  EXPECT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_OK);
}

// A started context still refuses buffers that zelmarScale refuses: null,
// at an address that is not a multiple of 4, or overlapping; nothing is
// written, and the next frame with good buffers is made.
TEST_F(FrontEnd, RefusedBuffersWriteNothing) {
  const int32_t sw = 48, sh = 40, dw = 64, dh = 50;
  const Frame source = tightSource(sw, sh, Content::Noise, 30);
  Frame out(dw, dh, dw, kFrameCanary);
  const Frame untouched = out;
  std::vector<uint32_t> shared(std::size_t(sw) * sh + std::size_t(dw) * dh, 0);
  const std::vector<uint32_t> sharedBefore = shared;
  zelmarStart(dw, dh, sw, sh);
  EXPECT_EQ(zelmarResize(nullptr, out.origin()), ZELMAR_RESIZE_NOT_READY);
  EXPECT_EQ(zelmarResize(source.origin(), nullptr), ZELMAR_RESIZE_NOT_READY);
  EXPECT_EQ(zelmarResize(reinterpret_cast<const uint8_t*>(source.origin()) + 2, out.origin()),
            ZELMAR_RESIZE_NOT_READY);
  EXPECT_EQ(zelmarResize(source.origin(), reinterpret_cast<uint8_t*>(out.origin()) + 1),
            ZELMAR_RESIZE_NOT_READY);
  EXPECT_TRUE(sameFrame(untouched, out));
  EXPECT_EQ(zelmarResize(shared.data(), shared.data() + std::size_t(sw) * sh - 1),
            ZELMAR_RESIZE_NOT_READY);
  EXPECT_EQ(shared, sharedBefore);
  ASSERT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_OK);
  EXPECT_TRUE(sameFrame(expectedFrame(dw, dh, source), out));
}

// The exports are the reentrant API in the engine geometry with the
// engine's fourth byte, the picture in the even part of the width and tight
// rows (the new defaults would change their bytes).
TEST_F(FrontEnd, FramesEqualAnEngineGeometryScalerOfTheEvenWidth) {
  const int32_t sizes[][4] = {{640, 480, 320, 240}, {641, 480, 320, 241}, {320, 240, 640, 480},
                              {100, 60, 333, 77},  {64, 64, 64, 64},     {17, 16, 3, 3},
                              {101, 40, 50, 20}};
  for (const auto& s : sizes) {
    const Frame source = tightSource(s[2], s[3], Content::Noise, 7);
    Frame viaExports(s[0], s[1], s[0], kFrameCanary), viaScaler = viaExports;
    zelmarStart(s[0], s[1], s[2], s[3]);
    ASSERT_EQ(zelmarResize(source.origin(), viaExports.origin()), ZELMAR_RESIZE_OK);
    ZelmarOptions options;
    zelmarInitOptions(&options);
    options.geometry = ZELMAR_GEOMETRY_ENGINE;
    options.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
    options.pictureWidth = s[0] & ~1;
    ZelmarScaler* scaler = nullptr;
    ASSERT_EQ(zelmarCreate(s[0], s[1], s[2], s[3], &options, &scaler), ZELMAR_OK);
    ASSERT_EQ(zelmarScale(scaler, source.origin(), source.strideBytes(), viaScaler.origin(),
                          viaScaler.strideBytes()),
              ZELMAR_OK);
    zelmarDestroy(scaler);
    EXPECT_TRUE(sameFrame(viaScaler, viaExports))
        << s[2] << "x" << s[3] << " -> " << s[0] << "x" << s[1];
  }
}

}  // namespace
