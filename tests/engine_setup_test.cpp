#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/engine.h"
#include "engine/switches.h"

namespace zelmar {
namespace {

// An engine released on scope exit, however the test ends.
struct EngineFixture {
  ResizeEngine engine;
  ~EngineFixture() { releaseEngine(engine); }
  int32_t setup(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int32_t mode,
                bool letterbox = false, double aspect = 0.0) {
    Image source(nullptr, sw, sh, 32);
    return setupEngine(engine, dw, dh, letterbox, aspect, mode, source);
  }
};

struct AllocationCase {
  int32_t mode, sw, sh, dw, dh;
  int32_t hTaps, vTaps;
  bool hTable, vTable, cubic;
  int32_t rows;  // rowBlock rows; 0: no rowBlock
};

class AllocationTest : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(AllocationTest, MatchesTheModeAndRatio) {
  const AllocationCase& c = GetParam();
  EngineFixture f;
  ASSERT_EQ(f.setup(c.dw, c.dh, c.sw, c.sh, c.mode), 0);
  const ResizeEngine& e = f.engine;
  EXPECT_EQ(e.activeWidth, c.dw);
  EXPECT_EQ(e.activeHeight, c.dh);
  EXPECT_EQ(e.hTapTable != nullptr, c.hTable);
  EXPECT_EQ(e.vTapTable != nullptr, c.vTable);
  EXPECT_EQ(e.cubicTable != nullptr, c.cubic);
  EXPECT_EQ(e.rowBlock != nullptr, c.rows > 0);
  if (c.mode >= kFilterLinear) {
    EXPECT_EQ(e.hTapCount, c.hTaps);
    EXPECT_EQ(e.vTapCount, c.vTaps);
    ASSERT_NE(e.ringRows, nullptr);
    // Doubled index: entry i and entry i + n name the same row, rows are
    // rowLength (active width rounded up to even) apart.
    const int32_t n = e.vTapCount, len = (c.dw + 1) & ~1;
    for (int32_t i = 0; i < 2 * n - 1; ++i)
      EXPECT_EQ(e.ringRows[i], e.rowBlock + (i % n) * len) << "entry " << i;
  } else {
    EXPECT_EQ(e.ringRows, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AllocationTest,
    ::testing::Values(
        AllocationCase{0, 320, 240, 640, 480, 0, 0, false, false, false, 0},
        AllocationCase{1, 320, 240, 640, 480, 0, 0, false, false, false, 0},
        AllocationCase{2, 320, 240, 640, 480, 0, 0, false, false, true, 4},
        AllocationCase{2, 1280, 960, 640, 480, 0, 0, false, false, true, 4},
        AllocationCase{3, 320, 240, 640, 480, 2, 2, false, false, false, 2},
        AllocationCase{3, 1920, 480, 640, 480, 6, 2, true, false, false, 2},
        AllocationCase{3, 1280, 960, 640, 480, 4, 4, true, true, false, 4},
        AllocationCase{4, 1280, 960, 640, 480, 8, 8, true, true, false, 8},
        AllocationCase{4, 320, 240, 640, 480, 4, 4, false, false, true, 4},
        AllocationCase{4, 1280, 240, 640, 480, 8, 4, true, false, true, 4},
        AllocationCase{4, 720, 480, 480, 480, 8, 4, true, false, true, 4},
        AllocationCase{4, 641, 640, 640, 640, 8, 4, true, false, true, 4},
        AllocationCase{4, 640, 1000, 640, 16, 4, 252, false, true, true, 252},
        AllocationCase{4, 101, 50, 101, 50, 4, 4, false, false, true, 4}),
    [](const auto& info) {
      const AllocationCase& c = info.param;
      return "mode" + std::to_string(c.mode) + "_" + std::to_string(c.sw) + "x" +
             std::to_string(c.sh) + "_to_" + std::to_string(c.dw) + "x" + std::to_string(c.dh);
    });

TEST(EngineSetup, ModeTwoRowsHoldTheActiveWidth) {
  EngineFixture f;
  ASSERT_EQ(f.setup(101, 50, 50, 25, kFilterFixedCubic), 0);
  EXPECT_EQ(ringRowLength(f.engine), 102);  // modes 3 and 4 would use even rows
  // Four rows of exactly 101 pixels: the last pixel of the block is usable.
  f.engine.rowBlock[4 * 101 - 1] = 7;
}

TEST(EngineSetup, RefusesActiveSizesBelowSixteen) {
  for (int32_t mode = 0; mode <= 4; ++mode) {
    EngineFixture f;
    EXPECT_EQ(f.setup(15, 16, 64, 64, mode), 1) << mode;
    EXPECT_EQ(f.engine.rowBlock, nullptr);
    EXPECT_EQ(f.setup(16, 15, 64, 64, mode), 1) << mode;
    EXPECT_EQ(f.setup(16, 16, 64, 64, mode), 0) << mode;
  }
}

TEST(EngineSetup, RefusesSourcesTheDriversCannotServe) {
  struct Case { int32_t mode, sw, sh; int32_t expected; };
  const Case cases[] = {
      {4, 0, 64, 1},      {4, 64, 0, 1},      {4, 32768, 64, 1},  {4, 64, 32768, 1},
      {4, 32767, 64, 0},  {4, 2, 64, 1},      {4, 3, 64, 0},      {4, 64, 2, 1},
      {4, 64, 3, 0},      {3, 1, 64, 0},      {3, 64, 1, 1},      {3, 64, 2, 0},
      {2, 2, 64, 1},      {2, 3, 1, 0},       {0, 1, 1, 0},       {1, 1, 1, 0},
      {0, -5, 10, 1},     {1, 10, 40000, 1},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    EXPECT_EQ(f.setup(32, 32, c.sw, c.sh, c.mode), c.expected)
        << "mode " << c.mode << " source " << c.sw << "x" << c.sh;
  }
}

TEST(EngineSetup, LetterboxHeights) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { double aspect; int32_t height; };
  const Case cases[] = {{0.5625, 360}, {0.75, 480}, {0.0, 480}, {-1.0, 480},
                        {1.5, 480},    {0.752, 480}, {nan, 480}};
  for (const Case& c : cases) {
    EngineFixture f;
    ASSERT_EQ(f.setup(640, 480, 320, 240, kFilterCubic, true, c.aspect), 0);
    EXPECT_EQ(f.engine.activeWidth, 640);
    EXPECT_EQ(f.engine.activeHeight, c.height) << "aspect " << c.aspect;
    EXPECT_TRUE(f.engine.letterbox);
  }
}

TEST(EngineSetup, ReleaseNullsEverythingAndIsRepeatable) {
  EngineFixture f;
  ASSERT_EQ(f.setup(640, 480, 1280, 240, kFilterCubic), 0);
  EXPECT_EQ(releaseEngine(f.engine), 0);
  EXPECT_EQ(f.engine.rowBlock, nullptr);
  EXPECT_EQ(f.engine.hTapTable, nullptr);
  EXPECT_EQ(f.engine.vTapTable, nullptr);
  EXPECT_EQ(f.engine.ringRows, nullptr);
  EXPECT_EQ(f.engine.cubicTable, nullptr);
  EXPECT_EQ(releaseEngine(f.engine), 0);
  // A second setup on a set-up engine replaces the first (no leak under ASan).
  ASSERT_EQ(f.setup(640, 480, 1280, 960, kFilterCubic), 0);
  ASSERT_EQ(f.setup(320, 240, 320, 240, kFilterLinear), 0);
  EXPECT_EQ(f.engine.hTapTable, nullptr);
}

TEST(EngineSetup, ScalarTablesWhenSimdIsOff) {
  SwitchGuard guard;
  simdEnabled = false;
  EngineFixture f;
  ASSERT_EQ(f.setup(640, 480, 1280, 960, kFilterCubic), 0);
  // Phase 0 of the 2:1 horizontal table in its scalar form.
  const int32_t expected[8] = {-1024, 0, 5120, 8192, 5120, 0, -1024, 0};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(f.engine.hTapTable[j], expected[j]);
}

}  // namespace
}  // namespace zelmar
