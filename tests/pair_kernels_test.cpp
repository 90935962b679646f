// SPDX-License-Identifier: MIT
// The pixel-pair splits and joins of every kernel set give the portable
// forms' bytes, on rows allocated to their exact size (so that the
// sanitizers catch a read or write past them), and a join undoes a split.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernels/packed_kernels.h"

namespace {

TEST(PairKernels, EverySetSplitsAndJoinsAsThePortableForms) {
  const zelmar::PackedKernels& portable = zelmar::portablePackedKernels();
  std::mt19937 random(7);
  for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels())
    for (int order = 0; order < 2; ++order)
      for (int32_t count : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 65, 200, 1001}) {
        SCOPED_TRACE(testing::Message() << set->name << " order " << order << " pairs " << count);
        std::vector<uint8_t> pairs(4 * static_cast<std::size_t>(count));
        for (uint8_t& b : pairs) b = uint8_t(random());
        const std::size_t n = static_cast<std::size_t>(count);
        std::vector<uint8_t> y(2 * n), u(n), v(n);
        std::vector<uint8_t> wantY = y, wantU = u, wantV = v;
        set->splitPairs[order](pairs.data(), count, y.data(), u.data(), v.data());
        portable.splitPairs[order](pairs.data(), count, wantY.data(), wantU.data(), wantV.data());
        EXPECT_EQ(y, wantY);
        EXPECT_EQ(u, wantU);
        EXPECT_EQ(v, wantV);
        std::vector<uint8_t> joined(pairs.size());
        set->joinPairs[order](y.data(), u.data(), v.data(), count, joined.data());
        EXPECT_EQ(joined, pairs);
      }
}

}  // namespace
