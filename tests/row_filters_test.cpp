// SPDX-License-Identifier: MIT
// The row filters and vertical combiners against a plainly written
// per-pixel model of their three ranges and two filter forms, plus the
// hand-worked cases where one number says the most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/row_geometry.h"
#include "engine/weight_tables.h"
#include "kernels/kernels.h"
#include "kernels/row_plan.h"
#include "support/arithmetic_sweep.h"
#include "support/guarded_pixels.h"
#include "support/kernel_calls.h"
#include "support/weight_formulas.h"

namespace zelmar {
namespace {

using test_support::cubicTableFromFormula;
using test_support::everyArithmetic;
using test_support::nameOf;
using test_support::packTapTable;
using test_support::uniformCubicTable;

// Compares the row filters, column combiners and half-size kernels with slow per-pixel models,
// over the available kernel sets and both filter forms. A test draws pixels, splits a row into
// left, middle and right ranges, and passes them to a run helper, which plans the row, places
// source and destination against inaccessible pages and calls the filter. The models work from the
// scalar weight tables even when the filter gets packed ones. Rounding and the fourth byte depend
// on the range and the form, so the expected bytes do too. Destinations are shared between runs
// and must be reset before each.
int32_t channel(uint32_t pixel, int c) { return int32_t(pixel >> (8 * c) & 0xFF); }
// v must lie in 0 to 255: the multiplication copies it into each byte, 77 giving 0x4D4D4D4D, and a
// larger value would carry into the next byte.
uint32_t grey(int32_t v) { return uint32_t(v) * 0x01010101u; }  // every byte v
int32_t clampByte(int32_t v) { return std::min(255, std::max(0, v)); }
// C++ division rounds towards zero, so negative sums need their own branch: floorDiv(-1, 16) is
// -((1 + 15) / 16) = -1, as an arithmetic shift would give, where -1 / 16 is 0. b must be
// positive.
int32_t floorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The weights of 256 phases one after another, taps to a phase, so the weights of phase p start at
// p * taps. The models read this layout for both filter forms.
std::vector<int32_t> scalarTapTable(TapKernel kind, int32_t src, int32_t act, int32_t taps) {
  std::vector<int32_t> table(size_t(256) * taps);
  fillTapTable(table.data(), kind, src, act, taps);
  normaliseTapTable(table.data(), taps, FilterForm::Scalar);
  return table;
}

// All four bytes are random, so a fourth byte wrongly kept or dropped shows. The generator is
// passed by reference so that successive rows differ, while its fixed seed repeats them from run
// to run.
std::vector<uint32_t> randomRow(int32_t n, std::mt19937& rng) {
  std::vector<uint32_t> row(n);
  for (uint32_t& p : row) p = uint32_t(rng());
  return row;
}

// The two filter forms, each with the blend form that plays no part in them.
const ArithmeticForms kFilterForms[] = {{FilterForm::Packed, BlendForm::Packed},
                                   {FilterForm::Scalar, BlendForm::ScalarFloat}};

// Looks at the filter form alone, because the blend form must not change any byte these filters
// write.
bool packedFilters(const ArithmeticForms& a) { return a.filters == FilterForm::Packed; }

// Rounded (packed) or truncated (scalar) combination of taps, in the model's
// own terms: floor division rather than shifts.
uint32_t modelCombine(const std::vector<uint32_t>& taps, const int32_t* w, bool rounded,
                      bool truncated22) {
  // The two flags are independent: rounded only chooses four channels or three, and truncated22
  // alone chooses how the sum becomes a byte. The scalar N-tap filters pass false for both, which
  // gives three channels rounded to nearest.
  uint32_t out = 0;
  // With three channels the fourth byte of the result stays zero.
  for (int c = 0; c < (rounded ? 4 : 3); ++c) {
    int32_t s = 0;
    for (size_t j = 0; j < taps.size(); ++j) s += channel(taps[j], c) * w[j];
    // Weights are in units of 1/16384. A sum of 24576, which is 1.5, truncates to 1 but rounds to
    // (24576 + 8192) / 16384 = 2. The limit 0x3FFFFF is the largest sum that still truncates to
    // 255, so that branch needs no byte clamp.
    int32_t v = truncated22 ? std::min(std::max(s, 0), 0x3FFFFF) / 16384
                            : clampByte(floorDiv(s + 8192, 16384));
    out |= uint32_t(v) << (8 * c);
  }
  return out;
}

// Weights 1, 2, 1 over 4 with halves rounded up: a lone 1 in the centre gives (2 + 2) / 4 = 1, at
// an end (1 + 2) / 4 = 0. The largest sum, 1022, gives 255, so nothing needs clamping.
uint32_t modelTent(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t out = 0;
  for (int ch = 0; ch < 4; ++ch)
    out |= uint32_t((channel(a, ch) + 2 * channel(b, ch) + channel(c, ch) + 2) / 4) << (8 * ch);
  return out;
}

// The samples p1 and p5 have weight zero and are not passed. Adding 4 rather than 8 before
// dividing by 16 makes a half round down: a lone centre of 1 gives 12 / 16 = 0, and a centre of 2
// gives 20 / 16 = 1.
uint32_t modelFive(uint32_t p0, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p6) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    // The outer weights are negative, so this can fall below zero (p0 and p6 at 255 give -506) or
    // pass 255 after the division; hence the floor and the clamp.
    const int32_t v = 8 * channel(p3, c) + 5 * (channel(p2, c) + channel(p4, c)) -
                      (channel(p0, c) + channel(p6, c)) + 4;
    out |= uint32_t(clampByte(floorDiv(v, 16))) << (8 * c);
  }
  return out;
}

// The expected cubic row, pixel by pixel. Each range gets its taps in its own way, but all share
// one run of positions, start + k * step, counted from the first pixel of the left range.
std::vector<uint32_t> modelCubicRow(const std::vector<uint32_t>& src, RowRanges ranges,
                                    int32_t start, int32_t step, const CubicTable& table,
                                    bool packed) {
  const int32_t w = int32_t(src.size());
  std::vector<uint32_t> out(ranges.total());
  for (int32_t k = 0; k < ranges.total(); ++k) {
    // Positions are 16.16 fixed point, and the top eight bits of the fraction choose the weights:
    // with step 0x8000, pixel 5 is at 0x28000, source pixel 2 and phase 128. Being 32 bits wide,
    // they must stay below source pixel 32768.
    const int32_t pos = start + k * step, n = pos >> 16;
    const int32_t* weights = table.scalar + 4 * ((pos >> 8) & 255);
    std::vector<uint32_t> taps;
    const bool middle = k >= ranges.left && k < ranges.left + ranges.middle;
    if (k < ranges.left) {
      // The left range takes its taps from the whole part of start, not of each position, so its
      // pixels must all share that whole part. The tap before the row repeats the first pixel, and
      // three source pixels are needed.
      const int32_t n0 = start >> 16;
      taps = {src[n0], src[n0], src[n0 + 1], src[n0 + 2]};
    } else {
      // A middle pixel is read without clamping, so a range that is too long would index outside
      // the row. The right range clamps at the end only, and needs n to be at least 1 for its
      // first tap.
      for (int32_t j = -1; j <= 2; ++j) taps.push_back(src[middle ? n + j : std::min(n + j, w - 1)]);
    }
    // Even in the packed form the edge pixels are truncated and lose their fourth byte; only the
    // packed middle rounds and keeps it.
    out[k] = modelCombine(taps, weights, packed && middle, !(packed && middle));
  }
  return out;
}

// The expected N-tap row. Unlike the cubic row, its edges round to nearest in both forms, so
// between the forms an edge pixel does not differ at all, and a table-weighted middle pixel
// differs only in its fourth byte.
std::vector<uint32_t> modelTapRow(const std::vector<uint32_t>& src, const std::vector<int32_t>& table,
                                  int32_t taps, RowRanges ranges, int32_t start, int32_t step,
                                  HalfSize half, bool packed) {
  const int32_t w = int32_t(src.size());
  // The source index of the first middle pixel's first tap. For the 8-tap 1280 to 640 row, with
  // two pixels on the left, it is 4 + 1 - 4 = 1.
  const int32_t firstMiddleTap = ((start + ranges.left * step) >> 16) + 1 - taps / 2;
  std::vector<uint32_t> out(ranges.total());
  for (int32_t k = 0; k < ranges.total(); ++k) {
    const int32_t pos = start + k * step, n = pos >> 16;
    const bool left = k < ranges.left, middle = !left && k < ranges.left + ranges.middle;
    // The half-size kernels stand in for the table only in the packed middle; the edges and the
    // whole scalar row still use the table's weights.
    if (middle && packed && half != HalfSize::None) {
      // Two source pixels per output. Continuing the 1280 to 640 row, pixel 2 gets s = 1, so the
      // centre sample s + 3 is source pixel 4, twice the destination index.
      const int32_t s = firstMiddleTap + 2 * (k - ranges.left);
      out[k] = half == HalfSize::Cubic5
                   ? modelFive(src[s], src[s + 2], src[s + 3], src[s + 4], src[s + 6])
                   : modelTent(src[s], src[s + 1], src[s + 2]);
      continue;
    }
    std::vector<uint32_t> t;
    for (int32_t j = 0; j < taps; ++j) {
      // Taps run from n + 1 - taps / 2 on. The left range clamps only below and the right only
      // above, so a left pixel must not reach past the end of the row, nor a right pixel before
      // its start.
      int32_t index = n + 1 - taps / 2 + j;
      if (left) index = std::max(index, 0);
      if (!left && !middle) index = std::min(index, w - 1);
      t.push_back(src[index]);
    }
    out[k] = modelCombine(t, table.data() + ((pos >> 8) & 255) * taps, packed && middle, false);
  }
  return out;
}

// The ranges a driver makes for the cubic row: whole part 0 on the left,
// taps reaching past the row on the right.
RowRanges cubicSplit(int32_t srcW, int32_t dstW, int32_t start, int32_t step) {
  // The taps n - 1 to n + 2 fit the row when n is from 1 to srcW - 3. From 320 to 640 pixels, n is
  // k / 2, so pixels 0 and 1 go left and 636 to 639 go right.
  RowRanges r;
  for (int32_t k = 0; k < dstW; ++k) {
    const int32_t n = (start + k * step) >> 16;
    // Tested first, so in a row too short for any middle a pixel that meets both conditions goes
    // left: from 3 to 16 pixels, the six with n = 0 are left and the other ten right.
    if (n < 1)
      ++r.left;
    else if (n > srcW - 3)
      ++r.right;
  }
  // Found by subtraction, so that the three ranges add up to dstW.
  r.middle = dstW - r.left - r.right;
  return r;
}

// The ranges for an N-tap row: taps before the row on the left, past it on
// the right.
RowRanges tapSplit(int32_t srcW, int32_t dstW, int32_t step, int32_t taps) {
  // From 1280 to 640 with 8 taps, n is 2k and the taps run from n - 3 to n + 4. Pixels 0 and 1
  // start before the row, 638 and 639 end past pixel 1279, and 636 are left for the middle.
  RowRanges r;
  for (int32_t k = 0; k < dstW; ++k) {
    const int32_t n = (k * step) >> 16;
    if (n + 1 - taps / 2 < 0)
      ++r.left;
    else if (n + taps / 2 > srcW - 1)
      ++r.right;
  }
  r.middle = dstW - r.left - r.right;
  return r;
}

bool sameRanges(RowRanges a, RowRanges b) {
  return a.left == b.left && a.middle == b.middle && a.right == b.right;
}

// How a packed row filter gets its plan. Setup always plans every pixel; a
// plan of laid-out weights alone makes the filter work its samples out as it
// goes, as the doubled cubic row does for its odd pixels.
enum class Planning { AsSetup, WeightsOnly, None };

const char* nameOf(Planning p) {
  return p == Planning::AsSetup ? "plan as setup makes it"
         : p == Planning::WeightsOnly ? "plan of weights only"
                                      : "no plan";
}

// The scalar forms read no plan, so they run once; each packed form runs with both kinds of plan,
// which must give the same bytes.
std::vector<Planning> planningsFor(const ArithmeticForms& a) {
  if (packedFilters(a)) return {Planning::AsSetup, Planning::WeightsOnly};
  return {Planning::None};
}

// The plan a row filter is handed: the scalar forms read their tables
// directly and take an empty one.
class TestPlan {
 public:
  // Planning::None falls through both branches and leaves the empty plan.
  TestPlan(Planning planning, KernelFamily filter, const PackedKernels& set,
           const int32_t* packedTable, const RowGeometry& geometry) {
    if (planning == Planning::AsSetup) {
      built_ = owned_.build(filter, set, packedTable, geometry);
      plan_ = owned_.view();
    } else if (planning == Planning::WeightsOnly) {
      // The set decides how many words its layout needs, so the size is asked of it before the
      // weights are laid out.
      words_.resize(size_t(rowWeightTableWords(set, geometry.taps)));
      layoutRowWeights(words_.data(), packedTable, geometry.taps, set);
      // The plan refers to the storage of words_, so this object must outlive the filter call and
      // words_ must not be resized afterwards.
      plan_.weights = {words_.data(), set.rowWeightWords(geometry.taps)};
    }
  }
  // False only when the setup builder refuses the geometry; the other plannings cannot fail and
  // keep the initial true.
  bool built() const { return built_; }
  const RowPlan& view() const { return plan_; }

 private:
  bool built_ = true;
  OwnedRowPlan owned_;
  std::vector<int32_t> words_;
  RowPlan plan_;
};

// A source row copied to end just below an inaccessible page, so that a
// filter reading past its last pixel faults.
class GuardedRow {
 public:
  // The buffer holds exactly the row's pixels, and tail returns the place where that many pixels
  // end at the page.
  explicit GuardedRow(const std::vector<uint32_t>& pixels) : buffer_(pixels.size()) {
    std::copy(pixels.begin(), pixels.end(), buffer_.tail(pixels.size()));
    data_ = buffer_.tail(pixels.size());
  }
  const uint32_t* data() const { return data_; }

 private:
  GuardedPixels buffer_;
  const uint32_t* data_;
};

// Destination pixels that end at an inaccessible page, canaries below.
class GuardedDst {
 public:
  // An empty destination still gets a buffer of one pixel, while count_ keeps the true count for
  // the views and checks.
  explicit GuardedDst(int32_t count) : buffer_(size_t(std::max(count, 1))), count_(count) {}
  uint32_t* data() { return buffer_.tail(size_t(count_)); }
  uint32_t operator[](int32_t k) { return data()[k]; }
  // A copy as a vector, so that EXPECT_EQ can compare the row with the model and print both.
  std::vector<uint32_t> written() { return {data(), data() + count_}; }
  // Catches writes before the first pixel; writes past the last one fault at once on the
  // inaccessible page.
  bool intactBelow() const { return buffer_.intactBelow(size_t(count_)); }
  // One destination serves many runs with the same expected bytes, so without a reset a pixel that
  // a filter skipped could still hold the right value from the run before.
  void reset() { buffer_.reset(); }

 private:
  GuardedPixels buffer_;
  int32_t count_;
};

std::string describe(const PackedKernels& set, const ArithmeticForms& a, Planning p) {
  return std::string(set.name) + " " + nameOf(a) + ", " + nameOf(p);
}

// ---------------------------------------------------------------- cubicRow

// Runs the row with a plan for exactly these positions, as setup plans a
// frame's rows (the fixed cubic's first tap is pixel n - 1).
void runCubicRow(GuardedDst& dst, const std::vector<uint32_t>& src, RowRanges ranges,
                 int32_t start, int32_t step, const CubicTable& table, const PackedKernels& set,
                 const ArithmeticForms& arithmetic, Planning planning = Planning::AsSetup) {
  // Lets callers loop over both forms with the default planning.
  if (!packedFilters(arithmetic)) planning = Planning::None;
  // The plan covers the three ranges as one run of positions, the same start and step that the
  // filter is then given.
  const TestPlan plan(planning, KernelFamily::Cubic, set, table.packed,
                      RowGeometry{ranges.total(), start, step, -1, 4});
  // ASSERT returns from this helper alone, which must therefore return void; the calling test goes
  // on to its own comparisons.
  ASSERT_TRUE(plan.built());
  const GuardedRow row(src);
  dst.reset();
  cubicRow(dst.data(), row.data(), ranges, start, step, table, int32_t(src.size()),
           KernelChoice{&set, arithmetic}, plan.view());
}

TEST(CubicRow, MatchesModelForDriverRanges) {
  struct Case {
    const char* name;
    int32_t srcW, dstW, start, step;
    RowRanges expected;  // left -1 where the ranges are only computed
  };
  // The given ranges are worked by hand. For equal widths the positions are k + 0.5, so n = k:
  // pixel 0 is left, and 638 and 639, past 640 - 3, are right.
  const Case cases[] = {
      {"enlarging 2x", 320, 640, 0, 0x8000, {2, 634, 4}},
      {"equal widths", 640, 640, 0x8000, 0x10000, {1, 637, 2}},
      {"no middle range", 3, 16, 0, 3 * 65536 / 16, {6, 0, 10}},
      {"100->173", 100, 173, 0, 100 * 65536 / 173, {-1, 0, 0}},
      {"17->1000", 17, 1000, 0, 17 * 65536 / 1000, {-1, 0, 0}},
      {"4->4", 4, 4, 0x8000, 0x10000, {-1, 0, 0}},
      {"groups of eight after a head", 320, 1920, 0, 320 * 65536 / 1920, {-1, 0, 0}},
      {"200->203", 200, 203, 0, 200 * 65536 / 203, {-1, 0, 0}},
  };
  const CubicTable table = cubicTableFromFormula();
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    const RowRanges ranges = cubicSplit(c.srcW, c.dstW, c.start, c.step);
    // The hand-counted cases check cubicSplit itself, before it is used to judge the drivers' own
    // split below.
    if (c.expected.left >= 0) {
      ASSERT_TRUE(sameRanges(ranges, c.expected)) << c.name;
    }
    EXPECT_TRUE(sameRanges(ranges, cubicRowRanges(c.dstW, c.srcW, c.start, c.step)))
        << c.name << ": the drivers split the row differently";
    const std::vector<uint32_t> src = randomRow(c.srcW, rng);
    GuardedDst dst(c.dstW);
    for (const PackedKernels* set : availablePackedKernels()) {
      for (const ArithmeticForms& a : everyArithmetic()) {
        for (Planning planning : planningsFor(a)) {
          runCubicRow(dst, src, ranges, c.start, c.step, table, *set, a, planning);
          // The expected row depends on the filter form only, so every blend form, kernel set and
          // planning must reach the same bytes.
          EXPECT_EQ(dst.written(),
                    modelCubicRow(src, ranges, c.start, c.step, table, packedFilters(a)))
              << c.name << " " << describe(*set, a, planning);
          EXPECT_TRUE(dst.intactBelow()) << c.name << " " << describe(*set, a, planning);
        }
      }
    }
  }
}

// A right range that starts far enough back that its taps do not fit the
// packed edge range's few copied pixels takes the scalar combination in the
// packed form too: the same bytes.
TEST(CubicRow, LongRightRangeMatchesModel) {
  const CubicTable table = cubicTableFromFormula();
  std::mt19937 rng(13);
  // Positions 10.0 and 10.5 take taps 9 to 12, and the last is clamped to pixel 11. The earlier
  // positions have all their taps inside the row although they are in the right range.
  const std::vector<uint32_t> src = randomRow(12, rng);
  const RowRanges ranges{0, 0, 20};  // positions 1.0 to 10.5: taps from pixel 0 on
  GuardedDst dst(20);
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const ArithmeticForms& a : kFilterForms) {
      for (Planning planning : planningsFor(a)) {
        runCubicRow(dst, src, ranges, 0x10000, 0x8000, table, *set, a, planning);
        EXPECT_EQ(dst.written(), modelCubicRow(src, ranges, 0x10000, 0x8000, table, packedFilters(a)))
            << describe(*set, a, planning);
      }
    }
  }
}

TEST(CubicRow, PhaseZeroCopiesEveryRange) {
  const CubicTable table = cubicTableFromFormula();
  std::mt19937 rng(12);
  const std::vector<uint32_t> src = randomRow(20, rng);
  GuardedDst dst(20);
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const ArithmeticForms& a : kFilterForms) {
      // At step 1.0 from 0, each pixel sits on its own source pixel with phase 0. Pixel 0 is left,
      // since its first tap would be -1, and 18 and 19 are right, since their last taps would be
      // 20 and 21.
      runCubicRow(dst, src, {1, 17, 2}, 0, 0x10000, table, *set, a);
      for (int32_t k = 0; k < 20; ++k) {
        // The colours are copied in all three ranges; the fourth byte survives only in the packed
        // middle, pixels 1 to 17.
        const bool carriesFourth = packedFilters(a) && k >= 1 && k < 18;
        EXPECT_EQ(dst[k], carriesFourth ? src[k] : src[k] & 0x00FFFFFFu)
            << "pixel " << k << " " << set->name << " " << nameOf(a);
      }
    }
  }
}

// One left, one middle and one right pixel at the same phase, over a flat row.
TEST(CubicRow, FlatRowKeepsValueExceptTruncatedShortPhases) {
  const CubicTable table = cubicTableFromFormula();
  bool sawShortPhase = false;
  GuardedDst dst(3);
  for (int32_t v : {1, 77, 255}) {
    const std::vector<uint32_t> src(8, grey(v));
    for (int32_t phase = 0; phase < 256; ++phase) {
      const int32_t* w = table.scalar + 4 * phase;
      // Some phases have weights that add up to slightly less than 16384. With a sum of 16383, a
      // flat 77 gives 1261491 / 16384 = 76.99, which truncates to 76; rounding brings it back to
      // 77.
      const bool shortPhase = w[0] + w[1] + w[2] + w[3] < 16384;
      sawShortPhase |= shortPhase;
      const uint32_t truncated = grey(shortPhase ? v - 1 : v) & 0x00FFFFFFu;
      for (const ArithmeticForms& a : kFilterForms) {
        // A step of three whole pixels keeps the phase the same at n = 0, 3 and 6, one pixel for
        // each range. At n = 6 the last tap, 8, is clamped to pixel 7.
        runCubicRow(dst, src, {1, 1, 1}, phase << 8, 3 << 16, table, bestPackedKernels(), a);
        EXPECT_EQ(dst[0], truncated) << "left, phase " << phase << " " << nameOf(a);
        EXPECT_EQ(dst[1], packedFilters(a) ? grey(v) : truncated)
            << "middle, phase " << phase << " " << nameOf(a);
        EXPECT_EQ(dst[2], truncated) << "right, phase " << phase << " " << nameOf(a);
      }
    }
  }
  // Without a short phase in the table, the v - 1 expectation would never have been tried.
  EXPECT_TRUE(sawShortPhase);
}

TEST(CubicRow, OvershootClampsBothWays) {
  const CubicTable table = cubicTableFromFormula();
  struct Case {
    std::vector<uint32_t> src;
    uint32_t expected;  // colour bytes of the one middle pixel at n = 1, phase 128
  };
  const Case cases[] = {
      {{grey(255), 0, 0, 0, 0}, 0},                                  // -1536 * 255 < 0
      {{0, grey(255), grey(255), grey(255), grey(255)}, 0xFFFFFF},  // 17920 * 255 > 255 * 16384
  };
  GuardedDst dst(1);
  for (const Case& c : cases) {
    for (const ArithmeticForms& a : kFilterForms) {
      // A single middle pixel at position 1.5, so its taps are pixels 0 to 3 and the step has no
      // effect.
      runCubicRow(dst, c.src, {0, 1, 0}, 0x18000, 0, table, bestPackedKernels(), a);
      // The fourth byte is masked off because the packed middle clamps it like a colour while the
      // scalar form leaves it zero; the two would differ in the second case.
      EXPECT_EQ(dst[0] & 0x00FFFFFFu, c.expected) << nameOf(a);
    }
  }
}

// Weights 8192, 16384 over taps 1, k make every sum k * 16384 + 8192.
TEST(CubicRow, PackedRoundsHalvesUpScalarTruncates) {
  // The same four weights in each phase. For k = 30 the sum is 8192 + 30 * 16384 = 499712, which
  // truncates to 30 and rounds to 31.
  const CubicTable table = uniformCubicTable(8192, 16384, 0, 0);
  GuardedDst dst(1);
  // Stops at 254, where the packed result is 255; one more would expect 256, which does not fit a
  // byte.
  for (int32_t k = 0; k < 255; ++k) {
    // The fourth bytes are zero, so that both forms are expected to give zero there and whole
    // pixels can be compared.
    const std::vector<uint32_t> src = {grey(1) & 0x00FFFFFF, grey(k) & 0x00FFFFFF, 0, 0};
    for (const ArithmeticForms& a : kFilterForms) {
      runCubicRow(dst, src, {0, 1, 0}, 0x10000, 0, table, bestPackedKernels(), a);
      EXPECT_EQ(dst[0], grey(packedFilters(a) ? k + 1 : k) & 0x00FFFFFF)
          << "k " << k << " " << nameOf(a);
    }
  }
}

TEST(CubicRow, FourthByteOnlyInPackedMiddle) {
  const CubicTable table = cubicTableFromFormula();
  const std::vector<uint32_t> src(40, 0xFF000000u | 0x203040u);
  // Doubling 40 pixels gives 2 left, 74 middle and 4 right, so the change in the fourth byte is
  // checked at both ends of the middle.
  const RowRanges ranges = cubicSplit(40, 80, 0, 0x8000);
  GuardedDst dst(80);
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const ArithmeticForms& a : kFilterForms) {
      runCubicRow(dst, src, ranges, 0, 0x8000, table, *set, a);
      for (int32_t k = 0; k < 80; ++k) {
        const bool middle = k >= ranges.left && k < ranges.left + ranges.middle;
        EXPECT_EQ(dst[k] >> 24, packedFilters(a) && middle ? 255u : 0u)
            << "pixel " << k << " " << set->name << " " << nameOf(a);
      }
    }
  }
}

// ------------------------------------------------------------------ tapRow

struct TapCase {
  const char* name;
  TapKernel kind;
  int32_t srcW, dstW;
  // The kernel asked for, not one worked out from the widths: one 1280 to 640 case passes None, so
  // that the table's weights are used at 2:1 too.
  HalfSize half;
  RowRanges expected;  // left -1: computed only
  // The plan's period in a set with a periodic tap row (the periodic form
  // runs when the set has one for the tap count).
  int32_t period;
};

// A step of 1.5 pixels, as from 720 to 480, alternates between phases 0 and 128, hence period 2; a
// whole step keeps one phase, hence 1. From 1000 to 333 the step is 196804, or 3 pixels and 196 /
// 65536, so the phase drifts and 0 is expected.
const TapCase kTapCases[] = {
    {"cubic 1280->640", TapKernel::CubicHorizontal, 1280, 640, HalfSize::Cubic5, {2, 636, 2}, 1},
    {"tent 1280->640", TapKernel::Tent, 1280, 640, HalfSize::Tent3, {1, 638, 1}, 1},
    {"cubic 1280->640 without the half-size kernel", TapKernel::CubicHorizontal, 1280, 640,
     HalfSize::None, {2, 636, 2}, 1},
    {"cubic 720->480", TapKernel::CubicHorizontal, 720, 480, HalfSize::None, {2, 476, 2}, 2},
    {"tent 720->480", TapKernel::Tent, 720, 480, HalfSize::None, {-1, 0, 0}, 2},
    {"cubic 960->320", TapKernel::CubicHorizontal, 960, 320, HalfSize::None, {-1, 0, 0}, 1},
    {"tent 960->240", TapKernel::Tent, 960, 240, HalfSize::None, {-1, 0, 0}, 1},
    {"cubic 1000->333", TapKernel::CubicHorizontal, 1000, 333, HalfSize::None, {-1, 0, 0}, 0},
    {"cubic 64->16", TapKernel::CubicHorizontal, 64, 16, HalfSize::None, {-1, 0, 0}, 1},
    {"cubic 40->20", TapKernel::CubicHorizontal, 40, 20, HalfSize::Cubic5, {-1, 0, 0}, 1},
    {"tent 34->17", TapKernel::Tent, 34, 17, HalfSize::Tent3, {-1, 0, 0}, 1},
};

// The count depends on the ratio and on tent or cubic, so the horizontal and vertical cubics share
// one.
int32_t tapsFor(TapKernel kind, int32_t srcW, int32_t dstW) {
  return kind == TapKernel::Tent ? tentTapCount(srcW, dstW) : cubicTapCount(srcW, dstW);
}

// The N-tap row's tables in the layout of each filter form: the scalar one
// from the engine's builder, the packed one packed here by hand.
struct TapTables {
  TapTables(TapKernel kind, int32_t srcW, int32_t dstW)
      : taps(tapsFor(kind, srcW, dstW)),
        scalar(scalarTapTable(kind, srcW, dstW, taps)),
        packed(packTapTable(scalar, taps)) {}
  // The filters must get the table in their own form's layout; the models take the scalar one in
  // either case.
  const std::vector<int32_t>& forForm(const ArithmeticForms& a) const {
    return packedFilters(a) ? packed : scalar;
  }
  // Declared first because members are initialised in this order: scalar needs taps, and packed is
  // made from scalar.
  int32_t taps;
  std::vector<int32_t> scalar, packed;
};

// Runs the row with its plan made as setup makes it (first tap 1 - taps/2),
// or as planning says; the plan's period where asked.
void runTapRow(GuardedDst& dst, const std::vector<uint32_t>& src, const TapTables& tables,
               RowRanges ranges, int32_t start, int32_t step, HalfSize half,
               const PackedKernels& set, const ArithmeticForms& arithmetic,
               Planning planning = Planning::AsSetup, int32_t* period = nullptr) {
  if (!packedFilters(arithmetic)) planning = Planning::None;
  // The fourth value is the first tap's offset from the whole position: -3 for 8 taps, so a pixel
  // at position 0 reads from -3 to 4.
  const TestPlan plan(planning, KernelFamily::Tap, set, tables.packed.data(),
                      RowGeometry{ranges.total(), start, step, 1 - tables.taps / 2, tables.taps});
  ASSERT_TRUE(plan.built());
  // Read from the plan itself, so that a test can see which period the builder found. An empty
  // plan reports its initial value.
  if (period) *period = plan.view().period;
  const GuardedRow row(src);
  dst.reset();
  tapRow(dst.data(), row.data(), tables.forForm(arithmetic).data(), tables.taps, ranges,
         int32_t(src.size()), start, step, half, KernelChoice{&set, arithmetic}, plan.view());
}

TEST(TapRow, MatchesModelForDriverRanges) {
  std::mt19937 rng(21);
  for (const TapCase& c : kTapCases) {
    const TapTables tables(c.kind, c.srcW, c.dstW);
    // Widened to 64 bits because a width of 32768 or more times 65536 would not fit in 32. The
    // division drops any remainder, so the last positions fall slightly short of the exact ratio.
    const int32_t step = int32_t(int64_t(c.srcW) * 65536 / c.dstW);
    const RowRanges exact = tapSplit(c.srcW, c.dstW, step, tables.taps);
    // Checks tapSplit against ranges counted by hand before its result is used for the runs.
    if (c.expected.left >= 0) {
      ASSERT_TRUE(sameRanges(exact, c.expected)) << c.name;
    }
    // The ring driver gives both edges the left edge's count, which can put
    // a pixel whose taps all lie inside the row in the right range; the row
    // runs with either split.
    std::vector<RowRanges> splits = {exact};
    // Run only where it differs from the exact split, to avoid doing the same work twice.
    const RowRanges driver = tapRowRanges(c.dstW, tables.taps, step);
    if (!sameRanges(driver, exact)) splits.push_back(driver);
    const std::vector<uint32_t> src = randomRow(c.srcW, rng);
    GuardedDst dst(c.dstW);
    for (const RowRanges& ranges : splits) {
      // Told apart by address: the exact split is the first entry, and a second one can only be
      // the driver's.
      const std::string split = &ranges == &splits[0] ? "exact split" : "driver split";
      for (const PackedKernels* set : availablePackedKernels()) {
        for (const ArithmeticForms& a : everyArithmetic()) {
          for (Planning planning : planningsFor(a)) {
            int32_t period = 0;
            runTapRow(dst, src, tables, ranges, 0, step, c.half, *set, a, planning, &period);
            // The model always gets the scalar table. The packed table holds the same weights in
            // another layout, so one model serves both forms.
            EXPECT_EQ(dst.written(), modelTapRow(src, tables.scalar, tables.taps, ranges, 0,
                                                 step, c.half, packedFilters(a)))
                << c.name << ", " << split << ", " << describe(*set, a, planning);
            EXPECT_TRUE(dst.intactBelow()) << c.name << " " << describe(*set, a, planning);
            if (planning == Planning::AsSetup) {
              // A set without a periodic tap row is expected to plan period 0 even where the
              // phases do repeat.
              EXPECT_EQ(period, set->tapRowPeriodic ? c.period : 0) << c.name << " " << set->name;
            }
          }
        }
      }
    }
  }
}

// Edge ranges longer than the packed form's scratch take the scalar
// combination in the packed form too: the same bytes.
TEST(TapRow, LongEdgeRangesMatchModel) {
  const TapTables tables(TapKernel::Tent, 720, 160);  // 10 taps, 4 before the centre
  ASSERT_EQ(tables.taps, 10);
  // Narrower than the table's 720: the table supplies only weights for a phase, and the row's
  // length matters only for clamping.
  const int32_t srcW = 40;
  std::mt19937 rng(22);
  const std::vector<uint32_t> src = randomRow(srcW, rng);
  struct Case {
    const char* name;
    RowRanges ranges;
    int32_t start, step;
  };
  // Each side clamps in one direction, so the cases keep the other end in range. In the last one
  // the step is about 0.975: the left range ends near 18.5 with its last tap at pixel 23, and the
  // right starts near 19.5 with its first at 15.
  const Case cases[] = {
      {"20 left pixels", {20, 0, 0}, 0, 0x1000},                 // positions 0 to 1.2
      {"20 right pixels", {0, 0, 20}, (srcW - 3) << 16, 0x1000},  // positions 37 to 38.2
      // Positions 0 to 38, the first half on the left, the rest on the right.
      {"both edges long", {20, 0, 20}, 0, (srcW - 1) * 65536 / 40},
  };
  for (const Case& c : cases) {
    GuardedDst dst(c.ranges.total());
    for (const PackedKernels* set : availablePackedKernels()) {
      for (const ArithmeticForms& a : kFilterForms) {
        runTapRow(dst, src, tables, c.ranges, c.start, c.step, HalfSize::None, *set, a);
        EXPECT_EQ(dst.written(), modelTapRow(src, tables.scalar, tables.taps, c.ranges, c.start,
                                             c.step, HalfSize::None, packedFilters(a)))
            << c.name << " " << set->name << " " << nameOf(a);
        EXPECT_TRUE(dst.intactBelow()) << c.name;
      }
    }
  }
}

// Taps that fall off the row repeat the end pixel: a bright end pixel feeds
// the outputs whose taps clamp onto it with the summed weights of those taps.
TEST(TapRow, EdgeTapsRepeatEndPixels) {
  struct Case {
    const char* name;
    TapKernel kind;
    int32_t srcW, dstW;
    bool brightFirst;      // 255 in pixel 0, else in the last pixel
    int32_t pixel;         // destination pixel checked
    int32_t firstTap;      // first tap of that pixel, in source pixels
  };
  // The first taps are worked by hand for 8 taps, or taps / 2 = 2 for the tent: pixel 638 is at
  // source pixel 1276, and 1276 + 1 - 4 = 1273.
  const Case cases[] = {
      {"1280->640 pixel 0", TapKernel::CubicHorizontal, 1280, 640, true, 0, -3},
      {"1280->640 pixel 1", TapKernel::CubicHorizontal, 1280, 640, true, 1, -1},
      {"1280->640 pixel 638", TapKernel::CubicHorizontal, 1280, 640, false, 638, 1273},
      {"1280->640 pixel 639", TapKernel::CubicHorizontal, 1280, 640, false, 639, 1275},
      {"tent 1280->640 pixel 0", TapKernel::Tent, 1280, 640, true, 0, -1},
      {"720->480 pixel 1", TapKernel::CubicHorizontal, 720, 480, true, 1, -2},
  };
  for (const Case& c : cases) {
    const TapTables tables(c.kind, c.srcW, c.dstW);
    const int32_t taps = tables.taps;
    const int32_t step = int32_t(int64_t(c.srcW) * 65536 / c.dstW);
    const RowRanges ranges = tapSplit(c.srcW, c.dstW, step, taps);
    const int32_t brightIndex = c.brightFirst ? 0 : c.srcW - 1;
    // All other pixels are black, so the output is 255 times the weights that land on the bright
    // one, and nothing else.
    std::vector<uint32_t> src(c.srcW, 0);
    src[brightIndex] = 0xFF;  // blue only
    const int32_t pos = c.pixel * step;
    // Confirms the hand-worked first tap, on which the sum of weights below depends.
    ASSERT_EQ((pos >> 16) + 1 - taps / 2, c.firstTap) << c.name;
    const int32_t* w = tables.scalar.data() + ((pos >> 8) & 255) * taps;
    int32_t weight = 0;
    for (int32_t j = 0; j < taps; ++j) {
      const int32_t index = c.firstTap + j;
      // Every tap at or beyond the bright end reads that pixel. For pixel 0 with first tap -3, the
      // taps at -3, -2, -1 and 0 all count, so the first four weights are added.
      if (c.brightFirst ? index <= 0 : index >= c.srcW - 1) weight += w[j];
    }
    // One value for both forms, since these are edge pixels, which round alike. Blue is the lowest
    // byte and the others are zero, so it is the whole pixel.
    const uint32_t expected = uint32_t(clampByte(floorDiv(255 * weight + 8192, 16384)));
    GuardedDst dst(c.dstW);
    for (const PackedKernels* set : availablePackedKernels()) {
      for (const ArithmeticForms& a : kFilterForms) {
        runTapRow(dst, src, tables, ranges, 0, step, HalfSize::None, *set, a);
        EXPECT_EQ(dst[c.pixel], expected) << c.name << " " << set->name << " " << nameOf(a);
      }
    }
  }
}

// At exactly 2:1 each destination pixel x is centred on source pixel 2x,
// in the edge ranges and in the half-size middle alike.
TEST(TapRow, HalvingCentresOnEvenSourcePixels) {
  const int32_t srcW = 64, dstW = 32;
  const TapTables tables(TapKernel::CubicHorizontal, srcW, dstW);
  const RowRanges ranges = tapSplit(srcW, dstW, 0x20000, tables.taps);
  GuardedDst dst(dstW);
  for (const ArithmeticForms& a : kFilterForms) {
    for (int32_t x = 0; x < dstW; ++x) {
      // One bright source pixel at a time, moved along the row, so that each destination pixel is
      // tried as the centre, those in the edge ranges included.
      std::vector<uint32_t> src(srcW, 0);
      src[2 * x] = 0xFF;
      runTapRow(dst, src, tables, ranges, 0, 0x20000, HalfSize::Cubic5, bestPackedKernels(), a);
      const std::vector<uint32_t> out = dst.written();
      // max_element returns the first of equal values, so an earlier pixel as bright as pixel x
      // would fail the test.
      EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), x) << nameOf(a);
    }
  }
}

// --------------------------------------------------------------- columns

std::vector<uint32_t> modelCubicColumn(const std::vector<std::vector<uint32_t>>& rows,
                                       const int32_t* w, bool packed) {
  // A column has no edge ranges: the whole run is treated as a row's middle, rounded with four
  // channels when packed, truncated with three when scalar.
  std::vector<uint32_t> out(rows[0].size());
  for (size_t x = 0; x < out.size(); ++x)
    out[x] = modelCombine({rows[0][x], rows[1][x], rows[2][x], rows[3][x]}, w, packed, !packed);
  return out;
}

std::vector<uint32_t> runCubicColumn(const std::vector<std::vector<uint32_t>>& rows,
                                     const CubicTable& table, int32_t phase,
                                     const PackedKernels& set, const ArithmeticForms& arithmetic) {
  GuardedDst dst(int32_t(rows[0].size()));
  cubicColumn(dst.data(), rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
              int32_t(rows[0].size()), table, phase, KernelChoice{&set, arithmetic});
  // Checked here so that each test that uses the helper also covers writes before the first pixel.
  EXPECT_TRUE(dst.intactBelow());
  return dst.written();
}

TEST(CubicColumn, MatchesModelInEveryPhase) {
  const CubicTable table = cubicTableFromFormula();
  std::mt19937 rng(31);
  for (int32_t phase = 0; phase < 256; ++phase) {
    // Run lengths go from 1 to 23 as the phase changes, so that kernels which work in groups also
    // meet remainders of many sizes.
    const int32_t count = 1 + phase % 23;
    std::vector<std::vector<uint32_t>> rows;
    for (int r = 0; r < 4; ++r) rows.push_back(randomRow(count, rng));
    for (const PackedKernels* set : availablePackedKernels()) {
      for (const ArithmeticForms& a : everyArithmetic()) {
        EXPECT_EQ(runCubicColumn(rows, table, phase, *set, a),
                  modelCubicColumn(rows, table.scalar + 4 * phase, packedFilters(a)))
            << "phase " << phase << " " << set->name << " " << nameOf(a);
      }
    }
  }
}

TEST(CubicColumn, WorkedCases) {
  const CubicTable table = cubicTableFromFormula();
  const CubicTable halves = uniformCubicTable(8192, 16384, 0, 0);
  std::mt19937 rng(32);
  const std::vector<uint32_t> row1 = randomRow(9, rng);
  // What the scalar form should give when it copies row 1: the same colours with the fourth byte
  // zero.
  std::vector<uint32_t> row1Colour = row1;
  for (uint32_t& p : row1Colour) p &= 0x00FFFFFF;
  const std::vector<uint32_t> zeros(9, 0), full(9, grey(255));
  struct Case {
    const char* name;
    const CubicTable* table;
    int32_t phase;
    std::vector<std::vector<uint32_t>> rows;
    std::vector<uint32_t> packed, scalar;  // expected results
  };
  std::vector<uint32_t> halfUp(9), halfDown(9);
  std::vector<uint32_t> ones(9, grey(1) & 0xFFFFFF), ks(9);
  // The largest k is 240, so k + 1 still fits a byte.
  for (int32_t i = 0; i < 9; ++i) {
    ks[i] = grey(30 * i) & 0xFFFFFF;                       // k = 30 i, sum k * 16384 + 8192
    halfUp[i] = grey(30 * i + 1) & 0xFFFFFF;
    halfDown[i] = ks[i];
  }
  // The last case's phase, 77, has no effect, because the halves table is the same in each phase.
  // In the overshoot cases at phase 128 the first weight is negative and the other three add up to
  // more than 16384.
  const std::vector<Case> cases = {
      {"phase 0 copies row 1", &table, 0, {randomRow(9, rng), row1, randomRow(9, rng), randomRow(9, rng)}, row1, row1Colour},
      {"negative overshoot", &table, 128, {full, zeros, zeros, zeros}, zeros, zeros},
      {"positive overshoot", &table, 128, {zeros, full, full, full}, full, std::vector<uint32_t>(9, 0xFFFFFF)},
      {"half rounds up in packed only", &halves, 77, {ones, ks, zeros, zeros}, halfUp, halfDown},
  };
  for (const Case& c : cases) {
    for (const PackedKernels* set : availablePackedKernels()) {
      for (const ArithmeticForms& a : kFilterForms) {
        EXPECT_EQ(runCubicColumn(c.rows, *c.table, c.phase, *set, a),
                  packedFilters(a) ? c.packed : c.scalar)
            << c.name << " " << set->name << " " << nameOf(a);
      }
    }
  }
}

TEST(CubicColumn, FlatAreaInEveryPhase) {
  const CubicTable table = cubicTableFromFormula();
  for (int32_t v : {1, 128, 255}) {
    const std::vector<std::vector<uint32_t>> rows(4, std::vector<uint32_t>(5, grey(v)));
    for (int32_t phase = 0; phase < 256; ++phase) {
      const int32_t* w = table.scalar + 4 * phase;
      // As along a row, truncation loses one level in a short phase: 255 with weights adding up to
      // 16383 gives 254.98, hence 254, while the packed form's rounding gives 255.
      const bool shortPhase = w[0] + w[1] + w[2] + w[3] < 16384;
      for (const ArithmeticForms& a : kFilterForms) {
        const uint32_t expected =
            packedFilters(a) ? grey(v) : grey(shortPhase ? v - 1 : v) & 0xFFFFFF;
        EXPECT_EQ(runCubicColumn(rows, table, phase, bestPackedKernels(), a),
                  std::vector<uint32_t>(5, expected))
            << "v " << v << " phase " << phase << " " << nameOf(a);
      }
    }
  }
}

std::vector<uint32_t> modelTapColumn(const std::vector<std::vector<uint32_t>>& rows,
                                     const int32_t* w, HalfSize half, bool packed) {
  std::vector<uint32_t> out(rows[0].size());
  for (size_t x = 0; x < out.size(); ++x) {
    // The half-size kernels have fixed weights, so w and with it the phase are ignored here. The
    // five-weight one reads up to row 6 and so needs at least seven rows; the scalar form ignores
    // half and combines all the rows.
    if (packed && half == HalfSize::Cubic5) {
      out[x] = modelFive(rows[0][x], rows[2][x], rows[3][x], rows[4][x], rows[6][x]);
    } else if (packed && half == HalfSize::Tent3) {
      out[x] = modelTent(rows[0][x], rows[1][x], rows[2][x]);
    } else {
      std::vector<uint32_t> taps;
      for (const std::vector<uint32_t>& row : rows) taps.push_back(row[x]);
      out[x] = modelCombine(taps, w, packed, false);
    }
  }
  return out;
}

TEST(TapColumn, MatchesModel) {
  std::mt19937 rng(33);
  for (const TapCase& c : kTapCases) {
    // The horizontal cubic cases are run with the vertical cubic's weights, since the table
    // belongs to a column here; the widths then stand for heights.
    const TapKernel kind = c.kind == TapKernel::Tent ? TapKernel::Tent : TapKernel::CubicVertical;
    const TapTables tables(kind, c.srcW, c.dstW);
    // The half-size cases run at each of these phases too, and are expected to give the same
    // formula at all of them.
    for (int32_t phase : {0, 1, 64, 128, 200, 255}) {
      const int32_t count = 1 + phase % 37;
      std::vector<std::vector<uint32_t>> rows;
      std::vector<const uint32_t*> window;
      for (int32_t r = 0; r < tables.taps; ++r) rows.push_back(randomRow(count, rng));
      // The window points into the rows, so it is filled once they are all made, and they must not
      // change while it is in use.
      for (const std::vector<uint32_t>& row : rows) window.push_back(row.data());
      GuardedDst dst(count);
      for (const PackedKernels* set : availablePackedKernels()) {
        for (const ArithmeticForms& a : everyArithmetic()) {
          dst.reset();
          tapColumn(dst.data(), window.data(), tables.forForm(a).data(), tables.taps, count,
                    phase, c.half, KernelChoice{set, a});
          EXPECT_EQ(dst.written(), modelTapColumn(rows, tables.scalar.data() + phase * tables.taps,
                                                  c.half, packedFilters(a)))
              << c.name << " phase " << phase << " " << set->name << " " << nameOf(a);
          EXPECT_TRUE(dst.intactBelow()) << c.name;
        }
      }
    }
  }
}

// ------------------------------------------------------------- half size

TEST(HalfSize, WorkedExamples) {
  struct Case {
    const char* name;
    int32_t taps;                 // 3 or 5
    std::vector<uint32_t> window;  // p0 .. p2 or p0 .. p6 (p1 and p5 unused by the 5-tap)
    uint32_t expected;
  };
  const uint32_t colour = 0x00FFFFFF, fourth = 0xFF000000;
  // Worked in sixteenths for the 5-tap kernel: "inner 255" is 18 * 255 + 4 = 4594, or 287 after
  // the division, clamped to 255; "p1 p5 unused" is 8 * 100 + 4 = 804, or 50.
  const std::vector<Case> cases = {
      {"flat 200, 3 taps", 3, {grey(200), grey(200), grey(200)}, grey(200)},
      {"flat 200, 5 taps", 5, std::vector<uint32_t>(7, grey(200)), grey(200)},
      {"0 1 0", 3, {0, grey(1), 0}, grey(1)},
      {"1 0 0", 3, {grey(1), 0, 0}, 0},
      {"outer 255", 5, {grey(255), 0, 0, 0, 0, 0, grey(255)}, 0},
      {"inner 255", 5, {0, 0, grey(255), grey(255), grey(255), 0, 0}, grey(255)},
      {"centre 1", 5, {0, 0, 0, grey(1), 0, 0, 0}, 0},
      {"centre 2", 5, {0, 0, 0, grey(2), 0, 0, 0}, grey(1)},
      {"p1 p5 unused", 5, {0, grey(255), 0, grey(100), 0, grey(255), 0}, grey(50)},
      {"fourth byte 255, 3 taps", 3, {fourth, fourth, fourth}, fourth},
      {"fourth byte 255, 5 taps", 5, std::vector<uint32_t>(7, fourth), fourth},
      {"fourth byte 0, 5 taps", 5, std::vector<uint32_t>(7, colour), colour},
  };
  for (const Case& c : cases) {
    for (const PackedKernels* set : availablePackedKernels()) {
      // Along a row the window is the samples themselves; across rows it is
      // one pixel of each row, with the rows past the kernel's reach filled.
      std::vector<uint32_t> samples = c.window;
      samples.resize(c.taps == 3 ? 3 : 7, 0);
      // Starts as the canary, so a kernel that writes nothing cannot pass on a leftover value.
      uint32_t out = GuardedPixels::kCanary;
      (c.taps == 3 ? set->halfRow3 : set->halfRow5)(&out, samples.data(), 1);
      EXPECT_EQ(out, c.expected) << c.name << " row " << set->name;

      std::vector<uint32_t> rows = samples;
      // One more row of 255 than the kernel should use: row 3 for the 3-tap kernel, row 7 for the
      // 5-tap. Reading it is allowed, but adding it in would change the result.
      rows.resize(c.taps == 3 ? 4 : 8, grey(255));
      std::vector<const uint32_t*> window;
      // Taken by reference, because the window needs the addresses of the vector's own elements
      // and not of a loop copy.
      for (const uint32_t& p : rows) window.push_back(&p);
      out = GuardedPixels::kCanary;
      (c.taps == 3 ? set->halfColumn3 : set->halfColumn5)(&out, window.data(), 1);
      EXPECT_EQ(out, c.expected) << c.name << " column " << set->name;
    }
  }
}

// Whole runs against the formulas, odd counts included: the 3-tap kernels
// finish an odd run with a single output.
TEST(HalfSize, RunsMatchModel) {
  std::mt19937 rng(41);
  for (int32_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 31}) {
    // Exactly as long as the 5-tap row needs: its last sample is 2 (count - 1) + 6 = 2 count + 4.
    const std::vector<uint32_t> src = randomRow(2 * count + 5, rng);
    std::vector<std::vector<uint32_t>> rows;
    std::vector<const uint32_t*> window;
    for (int r = 0; r < 8; ++r) rows.push_back(randomRow(count, rng));
    for (const std::vector<uint32_t>& row : rows) window.push_back(row.data());
    std::vector<uint32_t> row3(count), row5(count), col3(count), col5(count);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t* s = src.data() + 2 * i;
      // Output i starts at sample 2i in both row kernels, so the 3-tap one is centred on 2i + 1
      // and the 5-tap one on 2i + 3.
      row3[i] = modelTent(s[0], s[1], s[2]);
      row5[i] = modelFive(s[0], s[2], s[3], s[4], s[6]);
      col3[i] = modelTent(rows[0][i], rows[1][i], rows[2][i]);
      col5[i] = modelFive(rows[0][i], rows[2][i], rows[3][i], rows[4][i], rows[6][i]);
    }
    // The 5-tap row reads up to sample 2 (count - 1) + 6, the 3-tap one to
    // 2 (count - 1) + 2: each source ends exactly there.
    const GuardedRow src5(src), src3(std::vector<uint32_t>(src.begin(), src.end() - 4));
    for (const PackedKernels* set : availablePackedKernels()) {
      // The four kernels write into this one destination in turn without a reset between them;
      // each is compared with its own expected run.
      GuardedDst dst(count);
      set->halfRow3(dst.data(), src3.data(), count);
      EXPECT_EQ(dst.written(), row3) << set->name << " halfRow3 count " << count;
      set->halfRow5(dst.data(), src5.data(), count);
      EXPECT_EQ(dst.written(), row5) << set->name << " halfRow5 count " << count;
      set->halfColumn3(dst.data(), window.data(), count);
      EXPECT_EQ(dst.written(), col3) << set->name << " halfColumn3 count " << count;
      set->halfColumn5(dst.data(), window.data(), count);
      EXPECT_EQ(dst.written(), col5) << set->name << " halfColumn5 count " << count;
      EXPECT_TRUE(dst.intactBelow());
    }
  }
}

// The kernels of an exact 2:1 between source pixels are the widened tent and
// a = -0.75 cubic tables at phase 128, written out with small weights: on
// extreme and random pixels, along rows and across rows, every set gives
// exactly the table's rounded sums.
TEST(HalfSize, BetweenPixelsKernelsEqualTheirTables) {
  std::mt19937 rng(43);
  struct Case {
    const char* name;
    TapKernel kind;
    int32_t taps;
    // Pointers to members that themselves hold functions, so that one case can pick the same
    // kernel out of each set.
    void (*PackedKernels::*row)(uint32_t*, const uint32_t*, int32_t);
    void (*PackedKernels::*column)(uint32_t*, const uint32_t* const*, int32_t);
  };
  const Case cases[] = {
      {"tent 1331", TapKernel::Tent, 4, &PackedKernels::halfRow4, &PackedKernels::halfColumn4},
      {"cubic 8", TapKernel::CubicVertical, 8, &PackedKernels::halfRow8, &PackedKernels::halfColumn8},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> table(size_t(256) * c.taps);
    // Only the 2:1 ratio of the sizes matters here; the runs below have lengths of their own.
    fillTapTable(table.data(), c.kind, 200, 100, c.taps);
    normaliseTapTable(table.data(), c.taps, FilterForm::Scalar);
    // Phase 128 puts the output halfway between two source pixels, the one position these kernels
    // serve.
    const int32_t* w = table.data() + 128 * c.taps;
    for (int32_t count : {1, 2, 3, 7, 8, 9, 16, 33}) {
      std::vector<uint32_t> src = randomRow(2 * count + c.taps, rng);
      // Every third pixel is made all ones or all zeros, to push the sums towards both ends of the
      // byte range where clamping and rounding show.
      for (size_t i = 0; i < src.size(); i += 3) src[i] = (rng() & 1) ? 0xFFFFFFFFu : 0;
      std::vector<uint32_t> rowWant(count), columnWant(count);
      std::vector<std::vector<uint32_t>> rows(c.taps);
      for (auto& r : rows) {
        r = randomRow(count, rng);
        // Every second pixel here, chosen separately in each row, so that extremes of opposite
        // kinds meet in one column.
        for (size_t i = 0; i < r.size(); i += 2) r[i] = (rng() & 1) ? 0xFFFFFFFFu : 0;
      }
      std::vector<const uint32_t*> window;
      for (const auto& r : rows) window.push_back(r.data());
      for (int32_t i = 0; i < count; ++i) {
        const std::vector<uint32_t> rowTaps(src.begin() + 2 * i, src.begin() + 2 * i + c.taps);
        // Rounded with all four channels, since the kernels must also carry the fourth byte.
        rowWant[i] = modelCombine(rowTaps, w, true, false);
        std::vector<uint32_t> columnTaps;
        for (const auto& r : rows) columnTaps.push_back(r[i]);
        columnWant[i] = modelCombine(columnTaps, w, true, false);
      }
      // The last output starts at sample 2 (count - 1) and reads taps samples, so the copy is cut
      // there, two pixels short of src, and a kernel that reads further faults.
      const GuardedRow guardedSrc(std::vector<uint32_t>(src.begin(), src.begin() + 2 * (count - 1) + c.taps));
      for (const PackedKernels* set : availablePackedKernels()) {
        GuardedDst dst(count);
        (set->*c.row)(dst.data(), guardedSrc.data(), count);
        EXPECT_EQ(dst.written(), rowWant) << set->name << " " << c.name << " row, count " << count;
        (set->*c.column)(dst.data(), window.data(), count);
        EXPECT_EQ(dst.written(), columnWant) << set->name << " " << c.name << " column, count " << count;
        EXPECT_TRUE(dst.intactBelow());
      }
    }
  }
}

}  // namespace
}  // namespace zelmar
