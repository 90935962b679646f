// SPDX-License-Identifier: MIT
// The fixed cubic table and the widened TapTables: worked phases, their
// sums and symmetry, the normalisation in both filter forms' layouts, and
// weights that pin how the polynomials are evaluated.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/weight_tables.h"
#include "support/weight_formulas.h"

namespace zelmar {
namespace {

using Phase4 = std::array<int32_t, 4>;

Phase4 scalarPhase(const CubicTable& t, int f) {
  return {t.scalar[4 * f], t.scalar[4 * f + 1], t.scalar[4 * f + 2], t.scalar[4 * f + 3]};
}

// 16-bit values of a packed area in memory order.
std::vector<int16_t> packedHalves(const int32_t* words, int count) {
  std::vector<int16_t> out(2 * count);
  std::memcpy(out.data(), words, 4 * count);
  return out;
}

TEST(WeightTables, CubicTableWorkedPhases) {
  const std::unique_ptr<CubicTable> t = makeCubicTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(scalarPhase(*t, 0), (Phase4{0, 16384, 0, 0}));
  EXPECT_EQ(scalarPhase(*t, 1), (Phase4{-48, 16383, 48, 0}));
  EXPECT_EQ(scalarPhase(*t, 128), (Phase4{-1536, 9728, 9728, -1536}));
  EXPECT_EQ(scalarPhase(*t, 255), (Phase4{0, 48, 16383, -48}));
  EXPECT_EQ(packedHalves(t->packed + 4 * 128, 4),
            (std::vector<int16_t>{-1536, 9728, -1536, 9728, 9728, -1536, 9728, -1536}));
}

// Both halves of the whole table against the closed form of the weights,
// built by the test itself.
TEST(WeightTables, CubicTableMatchesTheFormula) {
  const std::unique_ptr<CubicTable> t = makeCubicTable();
  ASSERT_NE(t, nullptr);
  const CubicTable expected = test_support::cubicTableFromFormula();
  for (int e = 0; e < 1024; ++e) {
    ASSERT_EQ(t->scalar[e], expected.scalar[e]) << "scalar entry " << e;
    ASSERT_EQ(t->packed[e], expected.packed[e]) << "packed entry " << e;
  }
}

TEST(WeightTables, CubicTableSymmetryAndSums) {
  const std::unique_ptr<CubicTable> t = makeCubicTable();
  ASSERT_NE(t, nullptr);
  int below = 0, above = 0;
  for (int f = 0; f < 256; ++f) {
    const Phase4 w = scalarPhase(*t, f);
    const int sum = w[0] + w[1] + w[2] + w[3];
    EXPECT_LE(std::abs(sum - 16384), 1) << "phase " << f;
    below += sum == 16383;
    above += sum == 16385;
    if (f > 0) {
      const Phase4 mirror = scalarPhase(*t, 256 - f);
      EXPECT_EQ(w, (Phase4{mirror[3], mirror[2], mirror[1], mirror[0]})) << "phase " << f;
    }
    // The packed half holds the same numbers, each pair twice.
    const std::vector<int16_t> p = packedHalves(t->packed + 4 * f, 4);
    EXPECT_EQ(p, (std::vector<int16_t>{int16_t(w[0]), int16_t(w[1]), int16_t(w[0]), int16_t(w[1]),
                                       int16_t(w[2]), int16_t(w[3]), int16_t(w[2]), int16_t(w[3])}));
  }
  EXPECT_EQ(below, 38);
  EXPECT_EQ(above, 42);
}

TEST(WeightTables, TapIndex) {
  EXPECT_EQ(tapIndex(0, 8), 7);
  EXPECT_EQ(tapIndex(1024, 8), 3);
  EXPECT_EQ(tapIndex(255, 4), 1023);
  EXPECT_EQ(tapIndex(1023, 4), 1020);
}

TEST(WeightTables, TapCounts) {
  struct Case { int32_t src, act, tent, cubic; };
  const Case cases[] = {{1280, 640, 4, 8}, {720, 480, 4, 8}, {641, 640, 4, 8},
                        {1920, 640, 6, 12}, {2560, 640, 8, 16}, {1000, 16, 126, 252}};
  for (const Case& c : cases) {
    EXPECT_EQ(tentTapCount(c.src, c.act), c.tent) << c.src << " to " << c.act;
    EXPECT_EQ(cubicTapCount(c.src, c.act), c.cubic) << c.src << " to " << c.act;
  }
}

std::vector<int32_t> phaseOf(const std::vector<int32_t>& table, int taps, int phase) {
  return {table.begin() + phase * taps, table.begin() + (phase + 1) * taps};
}

int sumOf(const std::vector<int32_t>& table, int taps, int phase) {
  int s = 0;
  for (int j = 0; j < taps; ++j) s += table[phase * taps + j];
  return s;
}

struct TapTableCase {
  const char* name;
  TapKernel kind;
  int32_t src, act, taps;
  int phase;
  std::vector<int32_t> raw;  // as filled, and after normalisation (these phases sum to 16384)
};

class TapTableTest : public ::testing::TestWithParam<TapTableCase> {};

TEST_P(TapTableTest, WorkedPhases) {
  const TapTableCase& c = GetParam();
  std::vector<int32_t> table(256 * c.taps, 0x7EADBEEF);
  fillTapTable(table.data(), c.kind, c.src, c.act, c.taps);
  EXPECT_EQ(phaseOf(table, c.taps, c.phase), c.raw);
  normaliseTapTable(table.data(), c.taps, FilterForm::Scalar);
  EXPECT_EQ(phaseOf(table, c.taps, c.phase), c.raw);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, TapTableTest,
    ::testing::Values(
        TapTableCase{"tent_2to1_phase0", TapKernel::Tent, 1280, 640, 4, 0, {4096, 8192, 4096, 0}},
        TapTableCase{"tent_2to1_phase128", TapKernel::Tent, 1280, 640, 4, 128, {2048, 6144, 6144, 2048}},
        TapTableCase{"cubicH_2to1_phase0", TapKernel::CubicHorizontal, 1280, 640, 8, 0,
                     {-1024, 0, 5120, 8192, 5120, 0, -1024, 0}},
        TapTableCase{"cubicH_2to1_phase128", TapKernel::CubicHorizontal, 1280, 640, 8, 128,
                     {-384, -1152, 2432, 7296, 7296, 2432, -1152, -384}},
        TapTableCase{"cubicV_2to1_phase0", TapKernel::CubicVertical, 1280, 640, 8, 0,
                     {-768, 0, 4864, 8192, 4864, 0, -768, 0}},
        TapTableCase{"cubicV_2to1_phase128", TapKernel::CubicVertical, 1280, 640, 8, 128,
                     {-288, -864, 2144, 7200, 7200, 2144, -864, -288}}),
    [](const auto& info) { return std::string(info.param.name); });

// 3:2 shrinks: the rounded weights miss 16384 and normalisation spreads the
// difference over every tap, zero taps included.
TEST(WeightTables, NormalisationOfNonIntegerShrinks) {
  std::vector<int32_t> tent(256 * 4);
  fillTapTable(tent.data(), TapKernel::Tent, 720, 480, 4);
  const std::vector<int32_t> tentRaw = tent;
  normaliseTapTable(tent.data(), 4, FilterForm::Scalar);

  EXPECT_GT(sumOf(tentRaw, 4, 0), 16384);
  EXPECT_EQ(tentRaw[3], 0);
  EXPECT_LT(tent[3], 0);
  const int d0 = tent[0] - tentRaw[0];
  for (int j = 0; j < 4; ++j) EXPECT_EQ(tent[j] - tentRaw[j], d0);
  EXPECT_EQ(tentRaw[128 * 4 + 0], 0);
  EXPECT_EQ(tentRaw[128 * 4 + 3], 0);
  EXPECT_GT(tent[128 * 4 + 0], 0);
  EXPECT_GT(tent[128 * 4 + 3], 0);

  std::vector<int32_t> cubic(256 * 8);
  fillTapTable(cubic.data(), TapKernel::CubicHorizontal, 720, 480, 8);
  const std::vector<int32_t> cubicRaw = cubic;
  normaliseTapTable(cubic.data(), 8, FilterForm::Scalar);
  const int base = 128 * 8;
  for (int j : {0, 2, 5, 7}) EXPECT_EQ(cubicRaw[base + j], 0) << j;
  const int d = cubic[base] - cubicRaw[base];
  EXPECT_GT(d, 0);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(cubic[base + j] - cubicRaw[base + j], d) << j;
  const int rest = 16384 - sumOf(cubic, 8, 128);
  EXPECT_GE(rest, 0);
  EXPECT_LT(rest, 8);
  // Every phase of every table ends within taps of 16384.
  for (int f = 0; f < 256; ++f) {
    EXPECT_LT(std::abs(16384 - sumOf(tent, 4, f)), 4);
    EXPECT_LT(std::abs(16384 - sumOf(cubic, 8, f)), 8);
  }
}

// Worked weights that fall within 2e-11 of a rounding boundary, so that
// evaluating the polynomials in another order moves them by one: the
// horizontal one turns -4 when v * v is grouped first, the vertical one -5
// in Horner's form.
TEST(WeightTables, EvaluationOrderIsPinned) {
  std::vector<int32_t> h(256 * 16);
  fillTapTable(h.data(), TapKernel::CubicHorizontal, 62, 18, 16);
  EXPECT_EQ(h[tapIndex(2048 - 1736, 16)], -5);
  EXPECT_EQ(h[tapIndex(2048 + 1736, 16)], -5);
  std::vector<int32_t> v(256 * 12);
  fillTapTable(v.data(), TapKernel::CubicVertical, 62, 24, 12);
  EXPECT_EQ(v[tapIndex(1536 - 1302, 12)], -4);
  EXPECT_EQ(v[tapIndex(1536 + 1302, 12)], -4);
}

// The packed form normalises exactly as the scalar form and then stores
// every pair of taps as one word, twice: the layout the packed kernels read.
TEST(WeightTables, PackedLayoutHoldsTheScalarWeights) {
  std::vector<int32_t> tent(256 * 4);
  fillTapTable(tent.data(), TapKernel::Tent, 1280, 640, 4);
  normaliseTapTable(tent.data(), 4, FilterForm::Packed);
  EXPECT_EQ(packedHalves(tent.data(), 4),
            (std::vector<int16_t>{4096, 8192, 4096, 8192, 4096, 0, 4096, 0}));

  struct Case { TapKernel kind; int32_t src, act, taps; };
  const Case cases[] = {{TapKernel::Tent, 720, 480, 4},
                        {TapKernel::CubicHorizontal, 720, 480, 8},
                        {TapKernel::CubicVertical, 1920, 640, 12},
                        {TapKernel::CubicVertical, 1000, 16, 252}};
  for (const Case& c : cases) {
    std::vector<int32_t> packed(256 * c.taps), scalar(256 * c.taps);
    fillTapTable(packed.data(), c.kind, c.src, c.act, c.taps);
    fillTapTable(scalar.data(), c.kind, c.src, c.act, c.taps);
    normaliseTapTable(packed.data(), c.taps, FilterForm::Packed);
    normaliseTapTable(scalar.data(), c.taps, FilterForm::Scalar);
    EXPECT_EQ(packed, test_support::packTapTable(scalar, c.taps))
        << c.src << " to " << c.act << ", " << c.taps << " taps";
  }
}

}  // namespace
}  // namespace zelmar
