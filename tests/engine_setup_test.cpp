// What setupEngine chooses and allocates for each filter and ratio: tap
// counts, which tables exist and in which layout, the row buffers and their
// ring index, the row plan, the refusals and the letterbox heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "zelmar/zelmar.h"
#include "support/arithmetic_sweep.h"
#include "support/weight_formulas.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELMAR_TEST_EXACT_HEAP_SIZES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELMAR_TEST_EXACT_HEAP_SIZES 1
#endif
#endif

#if defined(ZELMAR_TEST_EXACT_HEAP_SIZES)
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace zelmar {
namespace {

EngineConfig configFor(int32_t dw, int32_t dh, int32_t sw, int32_t sh, FilterMode mode,
                       ArithmeticForms arithmetic = {}) {
  EngineConfig config;
  config.picture = {0, 0, dw, dh};
  config.mode = mode;
  config.sourceWidth = sw;
  config.sourceHeight = sh;
  config.arithmetic = arithmetic;
  return config;
}

const char* modeName(FilterMode mode) {
  switch (mode) {
    case kFilterNearest: return "nearest";
    case kFilterBilinear: return "bilinear";
    case kFilterFixedCubic: return "fixedCubic";
    case kFilterLinear: return "linear";
    case kFilterCubic: return "cubic";
  }
  return "unknown";
}

// A block that should hold elements elements: each is written and put
// back, so AddressSanitizer stops a shorter block, and under it the block's
// recorded size must be exactly that.
template <typename T>
void expectHolds(T* block, std::size_t elements, const std::string& what) {
  ASSERT_NE(block, nullptr) << what;
  const std::vector<T> kept(block, block + elements);
  for (std::size_t k = 0; k < elements; ++k) block[k] = T{};
  std::copy(kept.begin(), kept.end(), block);
#if defined(ZELMAR_TEST_EXACT_HEAP_SIZES)
  EXPECT_EQ(__sanitizer_get_allocated_size(block), elements * sizeof(T)) << what;
#endif
}

// The ring index of buffers as the drivers rely on it: 2n - 1 entries, entry
// i naming row i mod n of the block, rows ringRowLength apart, so that the n
// entries from any slot below n name every row once in cyclic order.
void expectRingIndex(const ResizeEngine& e, const RowBuffers& buffers, const std::string& what) {
  const int32_t n = e.vTapCount, len = ringRowLength(e);
  ASSERT_NE(buffers.ring, nullptr) << what;
  expectHolds(buffers.ring.get(), std::size_t(2 * n - 1), what + ", ring index");
  for (int32_t i = 0; i < 2 * n - 1; ++i)
    EXPECT_EQ(buffers.ring[i], buffers.block.get() + std::ptrdiff_t(i % n) * len)
        << what << ", entry " << i;
}

struct AllocationCase {
  FilterMode mode;
  int32_t sw, sh, dw, dh;
  int32_t hTaps, vTaps;
  bool hTable, vTable, cubic;
  int32_t rows;  // rows in the block; 0: no block
  bool plan;     // a row plan in the packed filter form
};

void PrintTo(const AllocationCase& c, std::ostream* os) {
  *os << modeName(c.mode) << " " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
}

class AllocationTest : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(AllocationTest, MatchesTheFilterAndRatio) {
  const AllocationCase& c = GetParam();
  for (FilterForm filters : {FilterForm::Packed, FilterForm::Scalar}) {
    const ArithmeticForms arithmetic{filters, BlendForm::Packed};
    const std::string form = filters == FilterForm::Packed ? "packed filters" : "scalar filters";
    ResizeEngine e;
    ASSERT_TRUE(setupEngine(e, configFor(c.dw, c.dh, c.sw, c.sh, c.mode, arithmetic))) << form;
    EXPECT_EQ(e.activeWidth, c.dw);
    EXPECT_EQ(e.activeHeight, c.dh);
    EXPECT_EQ(e.filterMode, c.mode);
    EXPECT_EQ(e.hTapTable != nullptr, c.hTable) << form;
    EXPECT_EQ(e.vTapTable != nullptr, c.vTable) << form;
    EXPECT_EQ(e.cubicTable != nullptr, c.cubic) << form;
    EXPECT_EQ(e.hPlan.view().samples != nullptr, c.plan && filters == FilterForm::Packed) << form;
    if (c.hTable) expectHolds(e.hTapTable.get(), std::size_t(256) * c.hTaps, form + ", hTapTable");
    if (c.vTable) expectHolds(e.vTapTable.get(), std::size_t(256) * c.vTaps, form + ", vTapTable");
    if (c.mode == kFilterLinear || c.mode == kFilterCubic) {
      EXPECT_EQ(e.hTapCount, c.hTaps) << form;
      EXPECT_EQ(e.vTapCount, c.vTaps) << form;
      EXPECT_EQ(c.rows, e.vTapCount);
      expectHolds(e.rows.block.get(), std::size_t(c.rows) * ringRowLength(e), form + ", ring rows");
      expectRingIndex(e, e.rows, form);
    } else if (c.rows > 0) {
      // The fixed cubic's four rows are exactly the active width, not rounded up.
      expectHolds(e.rows.block.get(), std::size_t(c.rows) * c.dw, form + ", cubic rows");
      EXPECT_EQ(e.rows.ring, nullptr);
    } else {
      EXPECT_EQ(e.rows.block, nullptr);
      EXPECT_EQ(e.rows.ring, nullptr);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, AllocationTest,
    ::testing::Values(
        AllocationCase{kFilterNearest, 320, 240, 640, 480, 0, 0, false, false, false, 0, false},
        AllocationCase{kFilterBilinear, 320, 240, 640, 480, 0, 0, false, false, false, 0, false},
        AllocationCase{kFilterFixedCubic, 320, 240, 640, 480, 0, 0, false, false, true, 4, true},
        AllocationCase{kFilterFixedCubic, 1280, 960, 640, 480, 0, 0, false, false, true, 4, true},
        AllocationCase{kFilterFixedCubic, 50, 25, 101, 50, 0, 0, false, false, true, 4, true},
        AllocationCase{kFilterLinear, 320, 240, 640, 480, 2, 2, false, false, false, 2, false},
        AllocationCase{kFilterLinear, 1920, 480, 640, 480, 6, 2, true, false, false, 2, true},
        AllocationCase{kFilterLinear, 1280, 960, 640, 480, 4, 4, true, true, false, 4, true},
        AllocationCase{kFilterLinear, 320, 960, 641, 480, 2, 4, false, true, false, 4, false},
        AllocationCase{kFilterCubic, 1280, 960, 640, 480, 8, 8, true, true, false, 8, true},
        AllocationCase{kFilterCubic, 320, 240, 640, 480, 4, 4, false, false, true, 4, true},
        AllocationCase{kFilterCubic, 1280, 240, 640, 480, 8, 4, true, false, true, 4, true},
        AllocationCase{kFilterCubic, 720, 480, 480, 480, 8, 4, true, false, true, 4, true},
        AllocationCase{kFilterCubic, 641, 640, 640, 640, 8, 4, true, false, true, 4, true},
        AllocationCase{kFilterCubic, 640, 1000, 640, 16, 4, 252, false, true, true, 252, true},
        AllocationCase{kFilterCubic, 101, 50, 101, 50, 4, 4, false, false, true, 4, true}),
    [](const auto& info) {
      const AllocationCase& c = info.param;
      return std::string(modeName(c.mode)) + "_" + std::to_string(c.sw) + "x" +
             std::to_string(c.sh) + "_to_" + std::to_string(c.dw) + "x" + std::to_string(c.dh);
    });

// Four entries: from slot 2 the window is rows 2, 3, 0, 1.
TEST(EngineSetup, RingWindowFromAnySlotNamesEveryRowOnce) {
  ResizeEngine e;
  ASSERT_TRUE(setupEngine(e, configFor(640, 480, 320, 240, kFilterCubic)));
  ASSERT_EQ(e.vTapCount, 4);
  const int32_t len = ringRowLength(e);
  uint32_t* const* window = e.rows.ring.get() + 2;
  const uint32_t* block = e.rows.block.get();
  EXPECT_EQ(window[0], block + 2 * len);
  EXPECT_EQ(window[1], block + 3 * len);
  EXPECT_EQ(window[2], block + 0 * len);
  EXPECT_EQ(window[3], block + 1 * len);
}

// Ring rows are rounded up to an even number of pixels.
TEST(EngineSetup, RingRowsHoldAnEvenWidth) {
  ResizeEngine e;
  ASSERT_TRUE(setupEngine(e, configFor(101, 50, 50, 25, kFilterCubic)));
  EXPECT_EQ(ringRowLength(e), 102);
  EXPECT_EQ(e.rows.ring[1] - e.rows.ring[0], 102);
}

// Further row buffers for the bands of a frame: the same sizes as the
// engine's own, in storage of their own, with their own ring index.
TEST(EngineSetup, FurtherRowBuffersMatchTheEngines) {
  struct Case { FilterMode mode; int32_t sw, sh; };
  const Case cases[] = {{kFilterNearest, 320, 240},   {kFilterFixedCubic, 320, 240},
                        {kFilterLinear, 1280, 960},   {kFilterCubic, 1280, 960},
                        {kFilterCubic, 640, 1000}};
  for (const Case& c : cases) {
    ResizeEngine e;
    ASSERT_TRUE(setupEngine(e, configFor(641, 480, c.sw, c.sh, c.mode)));
    RowBuffers band;
    ASSERT_TRUE(allocateRowBuffers(e, band)) << modeName(c.mode);
    const std::string what = std::string(modeName(c.mode)) + " band buffers";
    if (c.mode == kFilterNearest) {
      EXPECT_EQ(band.block, nullptr);
      EXPECT_EQ(band.ring, nullptr);
      continue;
    }
    EXPECT_NE(band.block.get(), e.rows.block.get());
    if (c.mode == kFilterFixedCubic) {
      expectHolds(band.block.get(), std::size_t(4) * 641, what);
      EXPECT_EQ(band.ring, nullptr);
    } else {
      expectHolds(band.block.get(), std::size_t(e.vTapCount) * ringRowLength(e), what);
      expectRingIndex(e, band, what);
    }
  }
}

// The set given is the one the engine runs; none given means the fastest
// set this CPU runs. The forms are the ones asked for.
TEST(EngineSetup, KernelChoiceIsTheConfigured) {
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const ArithmeticForms& a : test_support::everyArithmetic()) {
      EngineConfig config = configFor(640, 480, 1280, 960, kFilterCubic, a);
      config.kernels = set;
      ResizeEngine e;
      ASSERT_TRUE(setupEngine(e, config));
      EXPECT_EQ(e.kernels.packed, set) << set->name;
      EXPECT_EQ(e.kernels.arithmetic.filters, a.filters) << test_support::nameOf(a);
      EXPECT_EQ(e.kernels.arithmetic.blends, a.blends) << test_support::nameOf(a);
    }
  }
  ResizeEngine e;
  ASSERT_TRUE(setupEngine(e, configFor(640, 480, 1280, 960, kFilterCubic)));
  EXPECT_EQ(e.kernels.packed, &bestPackedKernels());
}

// A refused setup leaves nothing a frame could run on.
void expectEmpty(const ResizeEngine& e, const std::string& what) {
  EXPECT_EQ(e.rows.block, nullptr) << what;
  EXPECT_EQ(e.rows.ring, nullptr) << what;
  EXPECT_EQ(e.hTapTable, nullptr) << what;
  EXPECT_EQ(e.vTapTable, nullptr) << what;
  EXPECT_EQ(e.cubicTable, nullptr) << what;
  EXPECT_EQ(e.hPlan.view().samples, nullptr) << what;
}

TEST(EngineSetup, RefusesActiveSizesOutsideTheLimits) {
  struct Case { int32_t dw, dh; SizeProblem problem; };
  const Case cases[] = {{15, 16, SizeProblem::ActiveTooSmall},  {16, 15, SizeProblem::ActiveTooSmall},
                        {0, 64, SizeProblem::ActiveTooSmall},   {-16, 64, SizeProblem::ActiveTooSmall},
                        {16, 16, SizeProblem::None},            {32767, 16, SizeProblem::None},
                        {32768, 16, SizeProblem::ActiveTooLarge}, {16, 32768, SizeProblem::ActiveTooLarge}};
  for (FilterMode mode :
       {kFilterNearest, kFilterBilinear, kFilterFixedCubic, kFilterLinear, kFilterCubic}) {
    for (const Case& c : cases) {
      const std::string what = std::string(modeName(mode)) + " to " + std::to_string(c.dw) + "x" +
                               std::to_string(c.dh);
      EXPECT_EQ(checkSizes(mode, c.dw, c.dh, 64, 64), c.problem) << what;
      ResizeEngine e;
      EXPECT_EQ(setupEngine(e, configFor(c.dw, c.dh, 64, 64, mode)), c.problem == SizeProblem::None)
          << what;
      if (c.problem != SizeProblem::None) expectEmpty(e, what);
    }
  }
}

TEST(EngineSetup, RefusesSourcesTheDriversCannotServe) {
  struct Case { FilterMode mode; int32_t sw, sh; bool accepted; };
  const Case cases[] = {
      {kFilterCubic, 0, 64, false},      {kFilterCubic, 64, 0, false},
      {kFilterCubic, 32768, 64, false},  {kFilterCubic, 64, 32768, false},
      {kFilterCubic, 32767, 64, true},   {kFilterCubic, 2, 64, false},
      {kFilterCubic, 3, 64, true},       {kFilterCubic, 64, 2, false},
      {kFilterCubic, 64, 3, true},       {kFilterLinear, 1, 64, true},
      {kFilterLinear, 64, 1, false},     {kFilterLinear, 64, 2, true},
      {kFilterFixedCubic, 2, 64, false}, {kFilterFixedCubic, 3, 1, true},
      {kFilterNearest, 1, 1, true},      {kFilterBilinear, 1, 1, true},
      {kFilterNearest, -5, 10, false},   {kFilterBilinear, 10, 40000, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(modeName(c.mode)) + " from " + std::to_string(c.sw) +
                             "x" + std::to_string(c.sh);
    EXPECT_EQ(checkSizes(c.mode, 32, 32, c.sw, c.sh),
              c.accepted ? SizeProblem::None : SizeProblem::SourceSize)
        << what;
    ResizeEngine e;
    EXPECT_EQ(setupEngine(e, configFor(32, 32, c.sw, c.sh, c.mode)), c.accepted) << what;
    if (!c.accepted) expectEmpty(e, what);
  }
}

TEST(EngineSetup, LetterboxHeights) {
  // The first release's letterbox aspect: picture height / width relative
  // to 4:3, anything outside (0, 1] counting as 1.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { double aspect; int32_t height; };
  const Case cases[] = {{0.5625, 360}, {0.75, 480}, {0.0, 480}, {-1.0, 480},
                        {1.5, 480},    {0.752, 480}, {nan, 480}};
  for (const Case& c : cases) {
    ZelmarOptions options;
    zelmarInitOptions(&options);
    options.letterbox = 1;
    options.aspect = c.aspect;
    ZelmarPicture p;
    ASSERT_EQ(zelmarPlacePicture(640, 480, 320, 240, &options, &p), ZELMAR_OK) << "aspect " << c.aspect;
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, c.height) << "aspect " << c.aspect;
    EXPECT_EQ(p.top, (480 - c.height) / 2) << "aspect " << c.aspect;
  }
  // A letterbox picture under 16 rows high is refused like any other.
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.letterbox = 1;
  options.aspect = 0.5625;
  ZelmarPicture p;
  EXPECT_EQ(zelmarPlacePicture(640, 20, 320, 240, &options, &p), ZELMAR_ERROR_DESTINATION_SIZE);
  EXPECT_EQ(p.height, 15);
}

// Setting an engine up again replaces everything it held with what the new
// sizes need (AddressSanitizer reports anything the first setup leaked), and
// a refused setup on a working engine leaves it holding nothing.
TEST(EngineSetup, SettingUpAgainReplacesWhatItHeld) {
  ResizeEngine e;
  ASSERT_TRUE(setupEngine(e, configFor(640, 480, 1280, 240, kFilterCubic)));
  ASSERT_NE(e.hTapTable, nullptr);
  ASSERT_TRUE(setupEngine(e, configFor(640, 480, 1280, 960, kFilterCubic)));
  EXPECT_EQ(e.vTapCount, 8);
  EXPECT_NE(e.vTapTable, nullptr);
  EXPECT_EQ(e.cubicTable, nullptr);
  expectHolds(e.rows.block.get(), std::size_t(8) * 640, "cubic 1280x960 to 640x480");

  ASSERT_TRUE(setupEngine(e, configFor(320, 240, 320, 240, kFilterLinear)));
  EXPECT_EQ(e.filterMode, kFilterLinear);
  EXPECT_EQ(e.activeWidth, 320);
  EXPECT_EQ(e.hTapTable, nullptr);
  EXPECT_EQ(e.vTapTable, nullptr);
  EXPECT_EQ(e.hPlan.view().samples, nullptr);
  EXPECT_EQ(e.vTapCount, 2);
  expectHolds(e.rows.block.get(), std::size_t(2) * 320, "linear 320x240 to 320x240");
  expectRingIndex(e, e.rows, "linear 320x240 to 320x240");

  ASSERT_TRUE(setupEngine(e, configFor(640, 480, 320, 240, kFilterNearest)));
  EXPECT_EQ(e.rows.block, nullptr);
  EXPECT_EQ(e.rows.ring, nullptr);

  ASSERT_TRUE(setupEngine(e, configFor(640, 480, 1280, 960, kFilterCubic)));
  EXPECT_FALSE(setupEngine(e, configFor(640, 480, 2, 960, kFilterCubic)));
  expectEmpty(e, "refused after a working setup");
}

// The TapTables are laid out for the filter form the engine computes in: one
// 32-bit weight per tap for the scalar form, each pair of taps packed into
// one word, twice, for the packed form.
TEST(EngineSetup, TapTableLayoutFollowsTheFilterForm) {
  ResizeEngine scalar, packed;
  ASSERT_TRUE(setupEngine(scalar, configFor(640, 480, 1280, 960, kFilterCubic,
                                            {FilterForm::Scalar, BlendForm::ScalarFloat})));
  ASSERT_TRUE(setupEngine(packed, configFor(640, 480, 1280, 960, kFilterCubic,
                                            {FilterForm::Packed, BlendForm::Packed})));
  ASSERT_EQ(scalar.hTapCount, 8);
  ASSERT_EQ(scalar.vTapCount, 8);
  // Phase 0 of the 2:1 tables: the horizontal cubic (a = -1) and the
  // vertical one (a = -0.75).
  const int32_t h0[8] = {-1024, 0, 5120, 8192, 5120, 0, -1024, 0};
  const int32_t v0[8] = {-768, 0, 4864, 8192, 4864, 0, -768, 0};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(scalar.hTapTable[j], h0[j]) << "horizontal tap " << j;
    EXPECT_EQ(scalar.vTapTable[j], v0[j]) << "vertical tap " << j;
    const int pair = j & ~1;
    EXPECT_EQ(packed.hTapTable[j], test_support::packWord(h0[pair], h0[pair + 1]))
        << "horizontal tap " << j;
    EXPECT_EQ(packed.vTapTable[j], test_support::packWord(v0[pair], v0[pair + 1]))
        << "vertical tap " << j;
  }
  const std::vector<int32_t> hScalar(scalar.hTapTable.get(), scalar.hTapTable.get() + 256 * 8);
  const std::vector<int32_t> vScalar(scalar.vTapTable.get(), scalar.vTapTable.get() + 256 * 8);
  EXPECT_EQ(std::vector<int32_t>(packed.hTapTable.get(), packed.hTapTable.get() + 256 * 8),
            test_support::packTapTable(hScalar, 8));
  EXPECT_EQ(std::vector<int32_t>(packed.vTapTable.get(), packed.vTapTable.get() + 256 * 8),
            test_support::packTapTable(vScalar, 8));
}

}  // namespace
}  // namespace zelmar
