// SPDX-License-Identifier: MIT
// Inputs the API fuzz target (fuzz/api_fuzz.cpp) turned up, kept as plain
// tests so that the ordinary and the sanitizer test runs repeat them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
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

namespace {

// Rows whose first pixel sits just after an inaccessible page: a read of
// the pixel before row 0 faults.
class GuardedBefore {
 public:
  explicit GuardedBefore(std::size_t pixels) {
    page_ = std::size_t(sysconf(_SC_PAGESIZE));
    mapped_ = page_ + (pixels * 4 + page_ - 1) / page_ * page_;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(base);
    if (mprotect(base_, page_, PROT_NONE) != 0) std::abort();
  }
  ~GuardedBefore() { munmap(base_, mapped_); }
  GuardedBefore(const GuardedBefore&) = delete;
  GuardedBefore& operator=(const GuardedBefore&) = delete;
  uint32_t* pixels() { return reinterpret_cast<uint32_t*>(base_ + page_); }

 private:
  std::size_t page_ = 0, mapped_ = 0;
  uint8_t* base_ = nullptr;
};

// The linear filter enlarging in the centred geometry copies pixel 0 into
// the pixels left of it and blends from there on: the first blended pixel
// must start from its own position, not pixel 0's, or it reads the pixel
// before the row (the previous row's last, or before the buffer). Source row
// 0 here follows an inaccessible page, and each row's last pixel differs
// from the rest, which are grey: the left half of every row stays grey.
TEST(FuzzRegressions, CentredLinearEnlargingReadsNothingBeforeTheRow) {
  const int32_t sizes[][4] = {{32, 16, 16, 16}, {136, 17, 1, 125}, {164, 16, 16, 149},
                              {640, 480, 320, 240}};
  for (const auto& s : sizes) {
    const int32_t dw = s[0], dh = s[1], sw = s[2], sh = s[3];
    GuardedBefore source(std::size_t(sw) * sh);
    for (int32_t y = 0; y < sh; ++y)
      for (int32_t x = 0; x < sw; ++x)
        source.pixels()[std::size_t(y) * sw + x] = x == sw - 1 && sw > 1 ? 0xFFFF0000u : 0xFF808080u;
    for (const int32_t arithmetic :
         {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR, ZELMAR_ARITHMETIC_SCALAR_INTEGER}) {
      ZelmarOptions o;
      zelmarInitOptions(&o);
      o.filter = ZELMAR_FILTER_LINEAR;
      o.arithmetic = arithmetic;
      ZelmarScaler* scaler = nullptr;
      ASSERT_EQ(zelmarCreate(dw, dh, sw, sh, &o, &scaler), ZELMAR_OK);
      std::vector<uint32_t> dst(std::size_t(dw) * dh, 0);
      ASSERT_EQ(zelmarScale(scaler, source.pixels(), sw * 4, dst.data(), dw * 4), ZELMAR_OK);
      zelmarDestroy(scaler);
      int32_t wrong = 0;
      for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw / 2 - 1; ++x) wrong += dst[std::size_t(y) * dw + x] != 0xFF808080u;
      EXPECT_EQ(wrong, 0) << sw << "x" << sh << " -> " << dw << "x" << dh << ", arithmetic "
                          << arithmetic;
    }
  }
}

// Shrinking the widest source in the centred geometry starts each row
// half a step in, so the position one step past a row's last pixel passes
// INT32_MAX: the row loops must not step to it in signed arithmetic
// (UndefinedBehaviorSanitizer reports it). A flat source stays flat in the
// packed form, up to 256:1 (at 2048:1 the widened weights of a phase sum to
// 16384 only within the rounding of each of their thousands of taps).
TEST(FuzzRegressions, WidestSourceShrunkStepsNoPositionPastInt32) {
  const int32_t widths[] = {16, 128, 129, 200, 1000};
  const int32_t sw = 32767, sh = 16, dh = 16;
  const std::vector<uint32_t> src(std::size_t(sw) * sh, 0xFF808080u);
  for (const int32_t dw : widths) {
    for (const int32_t filter : {ZELMAR_FILTER_FIXED_CUBIC, ZELMAR_FILTER_LINEAR, ZELMAR_FILTER_CUBIC}) {
      for (const int32_t arithmetic : {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR}) {
        ZelmarOptions o;
        zelmarInitOptions(&o);
        o.filter = filter;
        o.arithmetic = arithmetic;
        ZelmarScaler* scaler = nullptr;
        ASSERT_EQ(zelmarCreate(dw, dh, sw, sh, &o, &scaler), ZELMAR_OK);
        std::vector<uint32_t> dst(std::size_t(dw) * dh, 0);
        ASSERT_EQ(zelmarScale(scaler, src.data(), sw * 4, dst.data(), dw * 4), ZELMAR_OK);
        zelmarDestroy(scaler);
        if (arithmetic == ZELMAR_ARITHMETIC_PACKED && sw / dw <= 256) {
          int32_t wrong = 0;
          for (const uint32_t p : dst) wrong += p != 0xFF808080u;
          EXPECT_EQ(wrong, 0) << "to " << dw << " wide, filter " << filter;
        }
      }
    }
  }
}

}  // namespace
