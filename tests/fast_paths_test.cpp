// SPDX-License-Identifier: MIT
// The kernels' shortcuts for exact ratios give the bytes of the general
// forms they stand in for.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/weight_tables.h"
#include "kernels/kernels.h"
#include "kernels/row_plan.h"
#include "support/kernel_calls.h"

namespace zelmar {
namespace {

std::vector<uint32_t> randomPixels(size_t n, std::mt19937& rng) {
  std::vector<uint32_t> v(n);
  for (uint32_t& p : v) p = uint32_t(rng());
  return v;
}

// A 2x enlargement's middle range, starting on either phase, against the
// per-pixel packed combination of every kernel set.
TEST(CubicRowFastPath, DoubledMiddleEqualsPerPixelFilter) {
  const std::unique_ptr<CubicTable> table = makeCubicTable();
  ASSERT_TRUE(table);
  std::mt19937 rng(5);
  for (const PackedKernels* set : availablePackedKernels()) {
    const KernelChoice choice{set, {FilterForm::Packed, BlendForm::Packed}};
    for (int32_t srcWidth : {3, 4, 5, 9, 40, 300}) {
      const std::vector<uint32_t> src = randomPixels(size_t(srcWidth), rng);
      // Middle pixels need 1 <= n <= srcWidth - 3; starts on phase 0 and 128.
      for (int32_t start : {0x10000, 0x18000}) {
        const int32_t last = (srcWidth - 3) << 16 | 0x8000;
        const int32_t middle = start > last ? 0 : (last - start) / 0x8000 + 1;
        for (int32_t count = 0; count <= middle; count += (count < 12 ? 1 : 7)) {
          // Left and right ranges empty: the start is the first middle pixel's.
          OwnedRowPlan plan;
          ASSERT_TRUE(plan.build(KernelFamily::Cubic, *set, table->packed,
                                 RowGeometry{count, start, 0x8000, -1, 4}));
          std::vector<uint32_t> got(count + 1, 0xDEADBEEF), want(count + 1, 0xDEADBEEF);
          cubicRow(got.data(), src.data(), RowRanges{0, count, 0}, start, 0x8000, *table,
                   srcWidth, choice, plan.view());
          const RowPlan& p = plan.view();
          set->cubicRow(want.data(), src.data(), count, p.samples, p.weights.words, 8192);
          ASSERT_EQ(got, want) << set->name << " width " << srcWidth << " start " << std::hex
                               << start << std::dec << " count " << count;
        }
      }
    }
  }
}

// Phase-0 rows of the cubic column are copies of the row they sit on in the
// packed form: whatever the mix of phases, every row is the general
// combination at its own phase, in either filter form.
TEST(CubicColumnFastPath, RowsEqualTheGeneralFormAtEachPhase) {
  const std::unique_ptr<CubicTable> table = makeCubicTable();
  ASSERT_TRUE(table);
  std::mt19937 rng(6);
  const int32_t count = 77;
  const std::vector<uint32_t> r0 = randomPixels(count, rng), r1 = randomPixels(count, rng),
                              r2 = randomPixels(count, rng), r3 = randomPixels(count, rng);
  const std::vector<std::vector<int32_t>> phaseMixes = {
      {0}, {128}, {0, 128, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {128, 0, 1, 0, 255, 64, 0, 200}, {5, 0}};
  for (const PackedKernels* set : availablePackedKernels()) {
    for (FilterForm form : {FilterForm::Packed, FilterForm::Scalar}) {
      const KernelChoice choice{set, {form, BlendForm::Packed}};
      for (const std::vector<int32_t>& phases : phaseMixes) {
        const int32_t rows = int32_t(phases.size());
        std::vector<std::vector<uint32_t>> out(static_cast<size_t>(rows), std::vector<uint32_t>(count));
        uint32_t* dst[kMaxColumnRows];
        for (int32_t i = 0; i < rows; ++i) dst[i] = out[size_t(i)].data();
        cubicColumnRows(dst, phases.data(), rows, r0.data(), r1.data(), r2.data(), r3.data(),
                        count, *table, choice);
        for (int32_t i = 0; i < rows; ++i) {
          std::vector<uint32_t> want(count);
          cubicColumn(want.data(), r0.data(), r1.data(), r2.data(), r3.data(), count, *table,
                      phases[size_t(i)], choice);
          EXPECT_EQ(out[size_t(i)], want) << set->name << " "
                                          << (form == FilterForm::Packed ? "packed" : "scalar")
                                          << " row " << i << " phase " << phases[size_t(i)];
        }
      }
    }
    // The shortcut rests on this: the packed combination at phase 0 gives
    // row 1 back, all four bytes.
    std::vector<uint32_t> phaseZero(count);
    set->cubicColumn(phaseZero.data(), r0.data(), r1.data(), r2.data(), r3.data(), count,
                     table->packed);
    EXPECT_EQ(phaseZero, r1) << set->name;
  }
}

}  // namespace
}  // namespace zelmar
