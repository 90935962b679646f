#include <gtest/gtest.h>

#include <vector>

#include "api/context.h"
#include "zelmar/zelmar.h"

namespace zelmar {
namespace {

constexpr uint32_t kCanary = 0xA5A5A5A5u;

// Every test leaves the context stopped, as it found it.
class FrontEnd : public ::testing::Test {
 protected:
  void TearDown() override { zelmarStop(); }
};

TEST_F(FrontEnd, StartSetsUpModeFourWithAnEvenWidth) {
  zelmarStart(641, 480, 320, 240);
  EXPECT_TRUE(context.engineReady);
  EXPECT_TRUE(context.imagesPending);
  EXPECT_EQ(context.engine.filterMode, 4);
  EXPECT_EQ(context.engine.activeWidth, 640);
  EXPECT_EQ(context.engine.activeHeight, 480);
  EXPECT_FALSE(context.engine.letterbox);
  EXPECT_EQ(context.sourceFrame.stride, 1280);
  EXPECT_EQ(context.destinationFrame.stride, 2564);
  EXPECT_EQ(context.destinationFrame.bitsPerPixel, 32);
  EXPECT_EQ(context.sourceFrame.pixels, nullptr);
  EXPECT_EQ(context.sourceImage, nullptr);
}

TEST_F(FrontEnd, FirstFrameMakesImagesLaterFramesMoveThem) {
  std::vector<uint32_t> src1(321 * 240, 0x00102030u), src2(321 * 240, 0x00405060u);
  std::vector<uint32_t> dst1(640 * 480), dst2(640 * 480);
  zelmarStart(640, 480, 321, 240);
  ASSERT_EQ(zelmarResize(src1.data(), dst1.data()), 0);
  Image* source = context.sourceImage;
  Image* destination = context.destinationImage;
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->stride, 1284);     // tight rows, not rounded up to 8 bytes
  EXPECT_EQ(source->tailBytes, 4);     // what the constructor computed is kept
  EXPECT_EQ(destination->stride, 2560);
  EXPECT_FALSE(context.imagesPending);

  ASSERT_EQ(zelmarResize(src2.data(), dst2.data()), 0);
  EXPECT_EQ(context.sourceImage, source);  // not made again
  EXPECT_EQ(context.destinationImage, destination);
  EXPECT_EQ(source->pixels, reinterpret_cast<uint8_t*>(src2.data()));
  EXPECT_EQ(destination->pixels, reinterpret_cast<uint8_t*>(dst2.data()));
}

TEST_F(FrontEnd, RestartWithOtherSizes) {
  std::vector<uint32_t> src(320 * 240, 0), dst(640 * 480, 0);
  zelmarStart(640, 480, 320, 240);
  ASSERT_EQ(zelmarResize(src.data(), dst.data()), 0);
  zelmarStop();
  EXPECT_EQ(context.sourceImage, nullptr);
  EXPECT_EQ(context.engine.rowBlock, nullptr);

  std::vector<uint32_t> src2(100 * 50, 0), dst2(64 * 32, 0);
  zelmarStart(64, 32, 100, 50);
  ASSERT_EQ(zelmarResize(src2.data(), dst2.data()), 0);
  EXPECT_EQ(context.sourceImage->width, 100);
  EXPECT_EQ(context.destinationImage->height, 32);
  EXPECT_EQ(context.engine.hTapCount, 8);
}

TEST_F(FrontEnd, StartWhileRunningReleasesFirst) {
  std::vector<uint32_t> src(1280 * 960, 0), dst(640 * 480, 0);
  zelmarStart(640, 480, 1280, 960);
  ASSERT_EQ(zelmarResize(src.data(), dst.data()), 0);
  zelmarStart(640, 480, 320, 240);  // LeakSanitizer sees any lost buffer
  EXPECT_EQ(context.sourceImage, nullptr);
  EXPECT_EQ(context.engine.hTapTable, nullptr);
  EXPECT_TRUE(context.imagesPending);
  ASSERT_EQ(zelmarResize(src.data(), dst.data()), 0);
  EXPECT_EQ(context.sourceImage->width, 320);
}

TEST_F(FrontEnd, StopsAreHarmless) {
  zelmarStop();  // at load, or after another test's stop
  zelmarStop();
  zelmarStart(640, 480, 320, 240);
  zelmarStop();  // no frame in between
  EXPECT_EQ(context.sourceImage, nullptr);
  EXPECT_EQ(context.engine.rowBlock, nullptr);
  EXPECT_FALSE(context.engineReady);
}

TEST_F(FrontEnd, NoFrameWithoutAUsableSetup) {
  std::vector<uint32_t> src(320 * 240, 0x00FFFFFFu), dst(640 * 480, kCanary);
  const std::vector<uint32_t> untouched = dst;
  EXPECT_EQ(zelmarResize(src.data(), dst.data()), ZELMAR_RESIZE_NOT_READY);  // never started
  zelmarStart(15, 480, 320, 240);  // destination below 16 after rounding (14)
  EXPECT_EQ(zelmarResize(src.data(), dst.data()), ZELMAR_RESIZE_NOT_READY);
  zelmarStart(640, 480, 40000, 240);  // source too wide
  EXPECT_EQ(zelmarResize(src.data(), dst.data()), ZELMAR_RESIZE_NOT_READY);
  zelmarStart(640, 480, 320, 240);
  EXPECT_EQ(zelmarResize(nullptr, dst.data()), ZELMAR_RESIZE_NOT_READY);
  EXPECT_EQ(zelmarResize(src.data(), nullptr), ZELMAR_RESIZE_NOT_READY);
  EXPECT_EQ(dst, untouched);
  zelmarStop();
  EXPECT_EQ(zelmarResize(src.data(), dst.data()), ZELMAR_RESIZE_NOT_READY);
  EXPECT_EQ(dst, untouched);
}

TEST_F(FrontEnd, SixteenAndSeventeenWideGiveSixteen) {
  std::vector<uint32_t> src(32 * 32, 0), dst(17 * 16, kCanary);
  zelmarStart(17, 16, 32, 32);
  EXPECT_EQ(context.engine.activeWidth, 16);
  ASSERT_EQ(zelmarResize(src.data(), dst.data()), 0);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(dst[y * 17 + 16], kCanary) << "row " << y;
}

}  // namespace
}  // namespace zelmar
