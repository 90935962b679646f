// The kernels' shortcuts for exact ratios give the bytes of the general
// packed forms they stand in for.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/switches.h"
#include "engine/weight_tables.h"
#include "kernels/kernels.h"

namespace zelmar {
namespace {

CubicTable cubicTable() {
  CubicTable t;
  buildCubicTable(t.scalar, -0.75, false);
  buildCubicTable(t.packed, -0.75, true);
  return t;
}

// A 2x enlargement's middle range, starting on either phase, against the
// per-pixel packed combination of every kernel set.
TEST(FastPaths, DoubledRowEqualsThePerPixelFilter) {
  SwitchGuard guard;
  simdEnabled = true;
  const CubicTable table = cubicTable();
  std::mt19937 rng(5);
  for (const PackedKernels* set : availablePackedKernels()) {
    std::vector<int32_t> weights;
    layoutRowWeights(weights, table.packed, 4, *set);
    for (int32_t srcWidth : {3, 4, 5, 9, 40, 300}) {
      std::vector<uint32_t> src(srcWidth);
      for (uint32_t& p : src) p = uint32_t(rng());
      // Middle pixels need 1 <= n <= srcWidth - 3; starts on phase 0 and 128.
      for (int32_t start : {0x10000, 0x18000}) {
        const int32_t last = (srcWidth - 3) << 16 | 0x8000;
        const int32_t middle = start > last ? 0 : (last - start) / 0x8000 + 1;
        for (int32_t count = 0; count <= middle; count += (count < 12 ? 1 : 7)) {
          std::vector<uint32_t> got(count + 1, 0xDEADBEEF), want(count + 1, 0xDEADBEEF);
          // Left and right ranges empty: the start is the first middle pixel's.
          cubicRow(got.data(), src.data(), count, 0, 0, start, 0x8000, &table, srcWidth, *set);
          std::vector<RowSample> samples(count);
          planRowSamples(samples.data(), count, start, 0x8000, -1, set->rowWeightWords(4));
          set->cubicRow(want.data(), src.data(), count, samples.data(), weights.data(), 8192);
          ASSERT_EQ(got, want) << set->name << " width " << srcWidth << " start " << std::hex
                               << start << std::dec << " count " << count;
        }
      }
    }
  }
}

// Phase-0 rows of the cubic column are the row they sit on.
TEST(FastPaths, PhaseZeroColumnRowsAreCopies) {
  SwitchGuard guard;
  simdEnabled = true;
  const CubicTable table = cubicTable();
  std::mt19937 rng(6);
  const int32_t count = 77;
  std::vector<uint32_t> r0(count), r1(count), r2(count), r3(count);
  for (auto* r : {&r0, &r1, &r2, &r3})
    for (uint32_t& p : *r) p = uint32_t(rng());
  for (const PackedKernels* set : availablePackedKernels()) {
    std::vector<uint32_t> a(count), b(count), c(count);
    uint32_t* dst[3] = {a.data(), b.data(), c.data()};
    const int32_t phases[3] = {0, 128, 0};
    cubicColumnRows(dst, phases, 3, r0.data(), r1.data(), r2.data(), r3.data(), count, &table,
                    *set);
    EXPECT_EQ(a, r1) << set->name;
    EXPECT_EQ(c, r1) << set->name;
    std::vector<uint32_t> mid(count);
    set->cubicColumn(mid.data(), r0.data(), r1.data(), r2.data(), r3.data(), count,
                     table.packed + 4 * 128);
    EXPECT_EQ(b, mid) << set->name;
  }
}

}  // namespace
}  // namespace zelmar
