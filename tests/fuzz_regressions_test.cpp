// Inputs the API fuzz target (fuzz/api_fuzz.cpp) turned up, kept as plain
// tests so that the ordinary and the sanitizer test runs repeat them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "zelmar/zelmar.h"

namespace {

// Strides at the ends of ptrdiff_t must be refused as strides. The most
// negative one has no positive counterpart, so taking its magnitude in
// signed arithmetic overflows (UndefinedBehaviorSanitizer reports it).
TEST(FuzzRegressions, ExtremeStridesAreRefused) {
  const int32_t sw = 16, sh = 16, dw = 16, dh = 16;
  ZelmarScaler* scaler = nullptr;
  ASSERT_EQ(zelmarCreate(dw, dh, sw, sh, nullptr, &scaler), ZELMAR_OK);
  std::vector<uint32_t> src(std::size_t(sw) * sh, 0x00102030u), dst(std::size_t(dw) * dh, 0xC0FFEE11u);
  const std::vector<uint32_t> untouched = dst;
  const ptrdiff_t kMin = std::numeric_limits<ptrdiff_t>::min();
  const ptrdiff_t kMaxAligned = std::numeric_limits<ptrdiff_t>::max() & ~ptrdiff_t(3);
  for (const ptrdiff_t stride : {kMin, kMin + 4, kMaxAligned}) {
    EXPECT_EQ(zelmarScale(scaler, src.data(), stride, dst.data(), dw * 4), ZELMAR_ERROR_STRIDE) << stride;
    EXPECT_EQ(zelmarScale(scaler, src.data(), sw * 4, dst.data(), stride), ZELMAR_ERROR_STRIDE) << stride;
  }
  EXPECT_EQ(dst, untouched);
  EXPECT_EQ(zelmarScale(scaler, src.data(), sw * 4, dst.data(), dw * 4), ZELMAR_OK);
  zelmarDestroy(scaler);
}

}  // namespace
