// SPDX-License-Identifier: MIT
// Flat stays flat: in the centred geometry every phase of every weight table
// sums to one exactly, so a flat colour (white, and an opaque fourth byte)
// comes through every filter and form unchanged at any ratio, up to
// 32767:1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/weight_tables.h"
#include "kernels/fixed_point.h"
#include "zelmar/zelmar.h"

namespace {

struct Shrink {
  int32_t sw, sh, dw, dh;
};

// The first pixel that is not colour, or -1.
long firstOther(const std::vector<uint32_t>& frame, uint32_t colour) {
  for (std::size_t i = 0; i < frame.size(); ++i)
    if (frame[i] != colour) return long(i);
  return -1;
}

TEST(FlatFrames, EveryFilterKeepsAFlatColourAtEveryRatio) {
  std::vector<Shrink> shrinks;
  for (int32_t from : {32767, 20000})
    for (int32_t to : {1, 3, 16, 17}) {
      shrinks.push_back({from, 2, to, 2});
      shrinks.push_back({3, from, 3, to});
    }
  shrinks.push_back({10000, 16, 16, 16});  // 625:1, where the drift began
  shrinks.push_back({640, 480, 1, 1});
  const uint32_t colours[] = {0xFFFFFFFFu, 0xFF886622u, 0x80162288u, 0x00000000u};
  for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter)
    for (int32_t arithmetic = ZELMAR_ARITHMETIC_PACKED;
         arithmetic <= ZELMAR_ARITHMETIC_SCALAR_INTEGER; ++arithmetic)
      for (const Shrink& z : shrinks) {
        ZelmarOptions o;
        zelmarInitOptions(&o);
        o.filter = filter;
        o.arithmetic = arithmetic;
        ZelmarScaler* s = nullptr;
        ASSERT_EQ(zelmarCreate(z.dw, z.dh, z.sw, z.sh, &o, &s), ZELMAR_OK);
        for (uint32_t colour : colours) {
          const std::vector<uint32_t> source(std::size_t(z.sw) * z.sh, colour);
          std::vector<uint32_t> out(std::size_t(z.dw) * z.dh, ~colour);
          ASSERT_EQ(zelmarScale(s, source.data(), z.sw * 4, out.data(), z.dw * 4), ZELMAR_OK);
          EXPECT_EQ(firstOther(out, colour), -1)
              << "filter " << filter << " arithmetic " << arithmetic << " colour " << std::hex
              << colour << std::dec << ", " << z.sw << "x" << z.sh << " -> " << z.dw << "x"
              << z.dh;
        }
        zelmarDestroy(s);
      }
}

// The tables themselves: every phase sums to 16384, the widest shrinks'
// included, and a table of the engine geometry keeps its old sums.
TEST(FlatFrames, CentredTablesSumToOneInEveryPhase) {
  const auto cubic = zelmar::makeCubicTable(true);
  for (int32_t f = 0; f < 256; ++f) {
    const int32_t* w = cubic->scalar + 4 * f;
    ASSERT_EQ(w[0] + w[1] + w[2] + w[3], zelmar::kWeightOne) << "cubic phase " << f;
  }
  struct Case {
    zelmar::TapKernel kind;
    int32_t src, act;
  };
  const Case cases[] = {{zelmar::TapKernel::CubicVertical, 10000, 16},
                        {zelmar::TapKernel::Tent, 20000, 17},
                        {zelmar::TapKernel::CubicVertical, 32767, 3},
                        {zelmar::TapKernel::Tent, 1000, 999}};
  for (const Case& c : cases) {
    const int32_t taps = c.kind == zelmar::TapKernel::Tent ? zelmar::tentTapCount(c.src, c.act)
                                                           : zelmar::cubicTapCount(c.src, c.act);
    std::vector<int32_t> table(std::size_t(256) * taps);
    zelmar::fillTapTable(table.data(), c.kind, c.src, c.act, taps);
    zelmar::normaliseTapTable(table.data(), taps, zelmar::FilterForm::Scalar, true);
    for (int32_t f = 0; f < 256; ++f) {
      int64_t sum = 0;
      for (int32_t j = 0; j < taps; ++j) sum += table[std::size_t(f) * taps + j];
      ASSERT_EQ(sum, zelmar::kWeightOne) << c.src << " -> " << c.act << " phase " << f;
    }
  }
}

}  // namespace
